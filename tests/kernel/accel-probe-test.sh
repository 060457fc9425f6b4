#!/bin/bash
# accel-probe-test.sh CACHE
# The test guest's choice of accelerator. Where /dev/kvm opens and a guest never runs, the guest shows
# nothing or only its setup code's lines: played here by a guest whose processor never starts (qemu
# -S) and by a kernel whose compressed image is damaged (its setup code prints, the kernel never
# does). Neither is taken for a running guest, and the choice falls to TCG within the probe's time
# with its reason said and no qemu left behind; a guest that runs is seen to start. CACHE is the
# guest's build folder, which keeps the kernel.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/guest-kernel.sh" "$1"
cache=$(cd "$1" && pwd)
kernel=$cache/kernel/vmlinuz
# shellcheck source=tests/kernel/guest-accel.sh
source "$here/guest-accel.sh"
fail() { echo "accel-probe: $*" >&2; exit 1; }
tag=korvelin-accel-probe-$$
damaged=$(mktemp "$cache/damaged.XXXXXX")
trap 'pkill -f -- "$tag" 2> /dev/null || true; rm -f "$damaged"' EXIT
cp "$kernel" "$damaged"
dd if=/dev/zero of="$damaged" bs=64K seek=$(($(stat -c %s "$kernel") / 2 / 65536)) count=1 conv=notrunc status=none
left_behind() { pgrep -f -- "$tag" > /dev/null; }

guest_starts tcg "$kernel" 60 -name "$tag" || fail "a guest running under TCG printed no line in 60 s"

never_starts=("$kernel -S" "$damaged")
for guest in "${never_starts[@]}"; do
  read -ra probe <<< "$guest"
  started=$SECONDS
  ! guest_starts tcg "${probe[@]:0:1}" 3 "${probe[@]:1}" -name "$tag" || fail "$guest: seen to start"
  ((SECONDS - started <= 6)) || fail "$guest: the probe took $((SECONDS - started)) s, not 3"
  ! left_behind || fail "$guest: the probe left its qemu running"

  started=$SECONDS
  choice=$(guest_accel "${probe[@]:0:1}" "${probe[@]:1}" -name "$tag" 2> "$cache/accel-probe.err") ||
    fail "$guest: guest_accel failed: $(cat "$cache/accel-probe.err")"
  said=$(cat "$cache/accel-probe.err")
  [[ $choice == tcg ]] || fail "$guest: a probe that saw no line of the kernel chose '$choice' ($said)"
  ((SECONDS - started <= guest_probe_seconds + 5)) || fail "$guest: the choice took $((SECONDS - started)) s"
  ! left_behind || fail "$guest: the choice left its probe running"
  case $said in
  *"printed no line in $guest_probe_seconds s; the guest runs under TCG") ;;
  *"cannot be opened; the guest runs under TCG") echo "accel-probe: /dev/kvm cannot be opened here: only its own path to TCG was taken" ;;
  *) fail "$guest: the choice said '$said'" ;;
  esac
done
echo "accel-probe: a guest that never starts leads to TCG ($said)"
echo "accel-probe: here, as the Linux guest test will find it: $(guest_accel "$kernel" 2>&1 > /dev/null)"
