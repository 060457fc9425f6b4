#!/bin/bash
# systemd-test.sh [--prepare | --cuts N] CACHE
# korvelind under a real systemd: a Debian 12 machine booted under qemu from a raw disk image into
# which apt installed the two packages of scripts/package. First boot: the README's service steps
# on a USB gadget thermometer and the service as systemd runs it (guest-check.sh). Then the same
# image booted again: the service starts at boot with no sensor there, and a sensor plugged in
# afterwards must be read; and once more, with a sensor plugged in early in the boot. Then its power
# is cut N times (8 unless --cuts says otherwise) while the service writes every reading, and every
# cut must leave the file system clean and the service's files whole (cuts.sh). CACHE keeps
# Debian's kernel unpacked and the base root between runs and holds a run's packages; --prepare
# makes only the kernel and the base root (scripts/test makes them while the program builds).
# Needs root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/chroot/root-test.sh
source "$here/../chroot/root-test.sh"
cuts=8
if [[ $1 == --cuts ]]; then
  cuts=$2
  shift 2
fi
cache=$(mkdir -p "$1" && cd "$1" && pwd)
root_test_needs "debootstrap, chroot, a disk image of a root"
for tool in qemu-system-x86_64 busybox cpio mkfs.ext4 e2fsck debugfs debootstrap perl; do
  command -v $tool > /dev/null || { echo "systemd-test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

section() { echo "systemd-test: $1 ($((SECONDS - started)) s so far)"; }
started=$SECONDS
process_group_run "$here/kernel-tree.sh" "$cache"
process_group_run "$here/base-root.sh" "$cache"
section "kernel and base root ready"
$prepare_only && exit 0

# Built into this folder: the package test builds its own beside it, and may run at the same time.
process_group_run env KORVELIN_BUILD_DIR="$cache" "$source/scripts/package" > "$cache/package.log" ||
  { cat "$cache/package.log"; exit 1; }
# The last three lines: the outputs' package, the program's, then the service's.
mapfile -t debs < <(tail -n 3 "$cache/package.log")
section "built $(basename "${debs[0]}"), $(basename "${debs[1]}") and $(basename "${debs[2]}")"

image=$cache/machine.img
cleanup() { rm -rf "$image" "$image.root"; }
process_group_run "$here/make-image.sh" "$cache" "$image" "$here/guest-check.sh" "${debs[@]}"
initramfs=$cache/initramfs.cpio.gz
process_group_run "$here/initramfs.sh" "$cache/kernel-tree" "$initramfs"
# shellcheck source=tests/kernel/guest-accel.sh
source "$here/../kernel/guest-accel.sh"
accel=$(guest_accel "$(ls "$cache"/kernel-tree/boot/vmlinuz-*)")
section "image made; the machine runs under $accel"

for phase in first-boot reboot early-plug; do
  status=0
  process_group_run "$here/boot.sh" 300 "$image" "$cache/kernel-tree" "$initramfs" "$accel" "$phase" || status=$?
  ((status == 0)) || { echo "systemd-test: phase $phase failed (status $status)" >&2; exit 1; }
  section "phase $phase passed"
done

process_group_run "$here/cuts.sh" "$cuts" "$image" "$cache/kernel-tree" "$initramfs" "$accel" "$here/power-cut.ini" ||
  { echo "systemd-test: the power cuts left damage or a boot failed" >&2; exit 1; }
section "$cuts power cuts left every file whole"
