#!/bin/bash
# boot.sh [--cut-within MS] SECONDS IMAGE KERNEL-TREE INITRAMFS ACCEL PHASE
# Boots the raw ext4 IMAGE (make-image.sh) under qemu with systemd as PID 1, Debian's kernel from
# KERNEL-TREE and INITRAMFS (initramfs.sh), on two cores under ACCEL (kvm or tcg). The kernel's
# command line carries korvelin.phase=PHASE for the check. What the check writes to its virtio port
# is shown as it comes; the exit status is the check's ("status N", its last line). The image keeps
# its state: booting it again is a reboot. The machine lives at most SECONDS: then qemu is killed
# and the status is 124; 125: the machine gave no status. qemu is killed however this script ends.
# With --cut-within, every write the machine is told is done is on the image (cache=directsync),
# and once the check's line "writing" comes, the power is cut (qemu killed with SIGKILL) at a random
# moment within MS milliseconds, and the status is 0; a machine that ends before the line ends as
# without the option.
set -euo pipefail
cut_within=
if [[ ${1-} == --cut-within ]]; then
  cut_within=$2
  shift 2
fi
(($# == 6)) || { sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
limit=$1 image=$2 tree=$3 initramfs=$4 accel=$5 phase=$6
cache=unsafe
[[ -z $cut_within ]] || cache=directsync
kernel=$(ls "$tree"/boot/vmlinuz-*)
run=$(mktemp -d "$(dirname "$image")/boot.XXXXXX")
qemu=
# shellcheck disable=SC2317 # run by the trap
finish() {
  [[ -z $qemu ]] || kill "$qemu" 2> /dev/null || true
  wait
  rm -rf "$run"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
: > "$run/port"
timeout -k 5 "$limit" qemu-system-x86_64 -accel "$accel" -M q35 -m 1024 -smp 2 \
  -nodefaults -display none -no-reboot \
  -kernel "$kernel" -initrd "$initramfs" \
  -append "console=ttyS0 root=/dev/vda panic=-1 quiet korvelin.phase=$phase" \
  -drive "file=$image,format=raw,if=virtio,cache=$cache" \
  -serial "file:$run/console" \
  -device virtio-serial-pci -chardev "file,id=check,path=$run/port" \
  -device virtserialport,chardev=check,name=korvelin.check \
  < /dev/null > "$run/qemu" 2>&1 &
qemu=$!
tail -n +1 -f --pid="$qemu" "$run/port" &
if [[ -n $cut_within ]]; then
  until grep -q '^writing' "$run/port"; do
    kill -0 "$qemu" 2> /dev/null || break
    sleep 0.05
  done
  if grep -q '^writing' "$run/port"; then
    delay=$(shuf -i "0-$cut_within" -n 1)
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    # $qemu is timeout's pid: the power is cut by killing the machine itself, its child.
    kill -KILL "$(pgrep -P "$qemu")"
    wait "$qemu" || true
    qemu=
    echo "boot: the power cut $delay ms after the first write"
    exit 0
  fi
fi
status=0
wait "$qemu" || status=$?
qemu=
if ((status == 124 || status == 137)); then
  echo "boot: the machine ran out of its $limit s in phase $phase and was killed; its console:" >&2
  tail -n 40 "$run/console" >&2
  exit 124
fi
last=$(tail -n 1 "$run/port")
if [[ $last != "status "* ]]; then
  echo "boot: the machine gave no status in phase $phase (qemu: $status); its console:" >&2
  cat "$run/qemu" >&2
  tail -n 40 "$run/console" >&2
  exit 125
fi
exit "${last#status }"
