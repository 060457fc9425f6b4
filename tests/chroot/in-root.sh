#!/bin/bash
# in-root.sh [--bind FROM:TO[:ro]]... ROOT COMMAND [ARG...]
# Runs COMMAND as root inside the Debian root ROOT, with a clean environment, in private mount and
# PID namespaces: /proc is the namespace's own, FROM on this machine is seen at TO inside, and the
# machine's DNS setup is used. Nothing else of the machine shows through: no /sys and only the root's
# own static /dev, so no HID device of this machine. When COMMAND or this script ends, however it
# ends, every process started inside is killed and every mount is gone with the namespace.
set -euo pipefail
binds=()
while [[ ${1-} == --bind ]]; do
  binds+=("$2")
  shift 2
done
(($# >= 2)) || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
root=$(realpath "$1")
shift

if [[ -z ${KORVELIN_IN_ROOT_NAMESPACE-} ]]; then
  ((EUID == 0)) || { echo "in-root: needs root" >&2; exit 1; }
  args=()
  for bind in "${binds[@]}"; do args+=(--bind "$bind"); done
  namespace=(--mount --pid --fork --kill-child env KORVELIN_IN_ROOT_NAMESPACE=1 "$0" "${args[@]}" "$root" "$@")
  mountpoint -q / && exec unshare --propagation private "${namespace[@]}"
  # In a chroot "/" is no mount point, and unshare cannot make the namespace's mounts private. The
  # root becomes a mount of its own for the run instead, which the namespace makes private.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mount --bind "$root" "$root"
  trap 'umount "$root"' EXIT
  unshare --propagation unchanged "${namespace[@]}"
  exit
fi

# In a chroot the namespace's mounts start out shared with the machine's (see above).
mountpoint -q / || mount --make-rprivate "$root"
# A root that is a mount of its own lets a program inside make a private mount namespace of its own
# (the unit tests that cover /etc/localtime or the C library's converters do).
mountpoint -q "$root" || mount --bind "$root" "$root"
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
if [[ ! -L $root/etc/resolv.conf ]]; then
  touch "$root/etc/resolv.conf"
  mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
fi
for bind in "${binds[@]}"; do
  IFS=: read -r from to mode <<< "$bind"
  mkdir -p "$root$to"
  mount --bind "$from" "$root$to"
  [[ $mode != ro ]] || mount -o remount,bind,ro "$root$to"
done
exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
