#!/bin/bash
# guest-boot.sh [-t SECONDS] CACHE SCRIPT [ARGS...]
# Boots Debian's kernel under qemu, with this machine's root shared read-only and the HID stack
# (uhid, hid-generic, hidraw, usbhid), a virtual USB bus with two controllers (dummy_hcd, USB gadgets
# through configfs and FunctionFS) and systemd-udevd running, runs 'bash SCRIPT ARGS' as root inside
# from the current directory, shows its output and exits with its status. CACHE (a build folder)
# keeps the kernel and the initramfs between runs. The whole guest lives at most SECONDS (default
# 300): then qemu is killed and the status is 124. 125: the guest itself failed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
limit=300
if [[ ${1-} == -t ]]; then
  limit=$2
  shift 2
fi
(($# >= 2)) || { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }
mkdir -p "$1"
cache=$(cd "$1" && pwd)
script=$(realpath "$2")
shift 2

for tool in qemu-system-x86_64 busybox cpio depmod; do
  command -v $tool > /dev/null || { echo "guest-boot: $tool is missing (scripts/setup installs it)" >&2; exit 125; }
done
"$here/guest-kernel.sh" "$cache" || exit 125
# shellcheck source=tests/kernel/guest-accel.sh
source "$here/guest-accel.sh"
# Which accelerator, and why, is kept for the log of a whole test run too.
accel=$(guest_accel "$cache/kernel/vmlinuz" 2> "$cache/accel.txt")
cat "$cache/accel.txt" >&2

initramfs=$cache/initramfs.cpio.gz
if [[ ! -s $initramfs || $here/guest-init -nt $initramfs || $cache/kernel/package -nt $initramfs ]]; then
  busybox=$(command -v busybox)
  ! ldd "$busybox" > /dev/null 2>&1 || { echo "guest-boot: busybox must be busybox-static" >&2; exit 125; }
  stage=$(mktemp -d)
  mkdir -p "$stage"/{bin,dev,proc,sys}
  cp "$busybox" "$stage/bin/busybox"
  cp "$here/guest-init" "$stage/init"
  cp -r "$cache/kernel/modules" "$stage/modules"
  (cd "$stage" && find . | cpio -o -H newc --quiet | gzip -1) > "$initramfs.new"
  rm -rf "$stage"
  mv "$initramfs.new" "$initramfs"
fi

run=$(mktemp -d "$cache/run.XXXXXX")
qemu=
# shellcheck disable=SC2317 # run by the trap
finish() {
  [[ -n $qemu ]] && kill "$qemu" 2> /dev/null
  rm -rf "$run"
}
trap finish EXIT
trap 'exit 130' INT TERM
{
  printf 'cd %q || exit 125\n' "$PWD"
  printf 'exec bash'
  printf ' %q' "$script" "$@"
  echo
} > "$run/job.sh"
: > "$run/log"

timeout -k 5 "$limit" qemu-system-x86_64 -accel "$accel" -M q35 -m 1024 -smp 2 \
  -nodefaults -display none -no-reboot \
  -kernel "$cache/kernel/vmlinuz" -initrd "$initramfs" \
  -append "console=ttyS0 panic=-1 quiet" \
  -serial "file:$run/console" \
  -virtfs local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$run,mount_tag=out,security_model=none" \
  < /dev/null > "$run/qemu" 2>&1 &
qemu=$!
tail -n +1 -f --pid="$qemu" "$run/log"
status=0
wait "$qemu" || status=$?
qemu=

if ((status == 124 || status == 137)); then
  echo "guest-boot: the guest ran out of its ${limit} s and was killed; its console:" >&2
  cat "$run/console" >&2
  exit 124
fi
if [[ ! -s $run/status ]]; then
  echo "guest-boot: the guest gave no status (qemu: $status); qemu said:" >&2
  cat "$run/qemu" "$run/console" >&2
  exit 125
fi
exit "$(cat "$run/status")"
