# shellcheck shell=bash
# Which accelerator the test guest gets. Some machines open /dev/kvm and yet never run a guest there,
# and qemu's "-accel kvm -accel tcg" falls back only when KVM cannot be set up, not when its guest
# hangs. So KVM is taken only once a guest has been seen to run under it: the kernel prints its first
# console line within a few seconds.

guest_probe_seconds=10

# guest_starts ACCEL KERNEL SECONDS [QEMU ARGUMENT...]: true when KERNEL, booted under ACCEL, prints
# its first line ("Linux version ...") on its serial console within SECONDS. The probe's qemu is ended
# either way, and cannot outlive its SECONDS even when the caller is killed.
guest_starts() {
  local accel=$1 kernel=$2 seconds=$3
  shift 3
  local dir pid started=1
  dir=$(mktemp -d)
  : > "$dir/console"
  # Where KVM hangs, the kernel's setup code still runs and prints ("Probing EDD"); the kernel
  # itself never does. earlyprintk has it print its first line as soon as it runs.
  timeout -k 2 "$seconds" qemu-system-x86_64 -accel "$accel" -M q35 -m 256 -smp 1 -nodefaults \
    -display none -no-reboot -kernel "$kernel" \
    -append "console=ttyS0 earlyprintk=serial,ttyS0 panic=-1" -serial "file:$dir/console" "$@" \
    < /dev/null > "$dir/qemu" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2> /dev/null && ! grep -q 'Linux version' "$dir/console"; do
    sleep 0.1
  done
  grep -q 'Linux version' "$dir/console" && started=0
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  rm -rf "$dir"
  return "$started"
}

# guest_accel KERNEL [QEMU ARGUMENT...]: prints kvm or tcg for the guest, and on stderr which it took
# and why. The arguments are the probe's, after its own.
guest_accel() {
  local kernel=$1
  shift
  if ! { exec {kvm}<> /dev/kvm; } 2> /dev/null; then
    echo "guest-boot: /dev/kvm cannot be opened; the guest runs under TCG" >&2
    echo tcg
    return 0
  fi
  exec {kvm}>&-
  if guest_starts kvm "$kernel" "$guest_probe_seconds" "$@"; then
    echo "guest-boot: a guest runs under KVM here; the guest runs under KVM" >&2
    echo kvm
  else
    echo "guest-boot: /dev/kvm opens, but a guest under KVM printed no line in ${guest_probe_seconds} s; the guest runs under TCG" >&2
    echo tcg
  fi
}
