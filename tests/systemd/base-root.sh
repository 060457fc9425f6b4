#!/bin/bash
# base-root.sh CACHE
# The root every image of the booted machine starts from, kept in CACHE/base: a minimal Debian 12
# root (debian-root.sh, CACHE/root-bookworm) with systemd as init, udev, D-Bus, kmod and procps, as
# a Debian machine without a desktop has them, and the MQTT broker, its clients and curl that the
# check reads the service's readings with. Made beside its place and moved there when complete;
# CACHE/base/.packages names what was installed, and a base of another list is made again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=$1
packages="systemd systemd-sysv udev dbus kmod procps mosquitto mosquitto-clients curl"
base=$cache/base
[[ -s $base/.packages && $(cat "$base/.packages") == "$packages" ]] && exit 0

"$here/../chroot/debian-root.sh" "$cache/root-bookworm" bookworm
new=$base.new
rm -rf "$new"
trap 'rm -rf "$new"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
cp -a "$cache/root-bookworm" "$new"
rm -f "$new/.suite"
mkdir -p "$cache/apt-archives/partial"
# shellcheck disable=SC2086
"$here/../chroot/in-root.sh" --bind "$cache/apt-archives:/var/cache/apt/archives" "$new" bash -c \
  "apt-get update -qq && apt-get install -y -qq --no-install-recommends $packages > /tmp/apt.log 2>&1 ||
  { cat /tmp/apt.log; exit 1; }"
rm -f "$new/tmp/apt.log"
echo "$packages" > "$new/.packages"
rm -rf "$base"
mv "$new" "$base"
trap - EXIT
echo "base-root: $base ready" >&2
