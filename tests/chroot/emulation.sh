#!/bin/bash
# emulation.sh ARCH
# Lets this machine run ARCH's programs, inside Debian roots of ARCH too: registers the user-mode
# emulator of qemu-user-static for ARCH with the kernel's binfmt_misc, unless it is there already.
# Needs root to register.
set -euo pipefail
(($# == 1)) || { sed -n '2,5s/^# \{0,1\}//p' "$0" >&2; exit 2; }
case $1 in
  arm64) name=qemu-aarch64 ;;
  *) echo "emulation: no emulator for $1" >&2; exit 2 ;;
esac
binfmt=/proc/sys/fs/binfmt_misc
if [[ ! -e $binfmt/$name ]]; then
  ((EUID == 0)) || { echo "emulation: registering $name needs root" >&2; exit 1; }
  rule=/usr/lib/binfmt.d/$name.conf
  [[ -f $rule ]] || { echo "emulation: no $rule (scripts/setup arm64 installs qemu-user-static)" >&2; exit 1; }
  mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
  # Another run may register it at the same moment.
  grep -v '^#' "$rule" > "$binfmt/register" 2> /dev/null || [[ -e $binfmt/$name ]]
fi
# In a root of ARCH the emulator's own path does not exist: the kernel must have opened it already.
grep -q '^flags:.*F' "$binfmt/$name" ||
  { echo "emulation: $name is registered without the F flag, so it cannot run inside a Debian root" >&2; exit 1; }
grep -qx enabled "$binfmt/$name" || { echo "emulation: $name is registered but disabled" >&2; exit 1; }
