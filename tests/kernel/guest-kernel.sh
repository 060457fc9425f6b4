#!/bin/bash
# guest-kernel.sh CACHE
# Puts Debian's current kernel and the few modules the test guest loads in CACHE/kernel:
#   vmlinuz, modules/*.ko, modules/order (load order, a module's options beside it), modules/wanted
#   (what they were chosen for), package (the package they came from).
# The kernel package is downloaded and unpacked, never installed: installing it would rebuild this
# machine's initrd and touch /boot. A cache that matches the current package is kept; without the
# package lists a cached kernel is used as it is.
set -euo pipefail
cache=$1/kernel
# uhid for HID devices made by a program; dummy_hcd, libcomposite and usb_f_fs for USB devices made
# by a program on a virtual bus, which usbhid drives.
modules_wanted=(virtio_pci 9pnet_virtio 9p overlay uhid hid_generic usbhid dummy_hcd libcomposite usb_f_fs)
# Two virtual USB controllers: two USB sensors at once.
declare -A module_options=([dummy_hcd]="num=2")
wanted="${modules_wanted[*]} / ${module_options[*]}"

current_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}
package=$(current_package) || true
if [[ -z $package && ! -s $cache/package && $EUID == 0 ]]; then
  apt-get update -qq > /dev/null 2>&1 || true
  package=$(current_package) || true
fi
if [[ -z $package ]]; then
  if [[ -s $cache/package ]]; then
    echo "guest-kernel: no package lists; using the cached $(cat "$cache/package")" >&2
    exit 0
  fi
  echo "guest-kernel: cannot resolve linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
[[ -s $cache/package && $(cat "$cache/package") == "$package" && $(cat "$cache/modules/wanted" 2> /dev/null) == "$wanted" ]] && exit 0

version=${package#linux-image-}
work=$(mktemp -d "$1/kernel-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "guest-kernel: fetching $package" >&2
# apt's download user cannot write here; apt then downloads as root and says so.
(cd "$work" && { apt-get download -q "$package" 2>&1 | grep -v 'unsandboxed' >&2 || true; })
deb=$(ls "$work"/*.deb)
dpkg-deb -x "$deb" "$work/root"
depmod -b "$work/root" "$version"

rm -rf "$cache"
mkdir -p "$cache/modules"
cp "$work/root/boot/vmlinuz-$version" "$cache/vmlinuz"
for module in "${modules_wanted[@]}"; do
  modprobe -d "$work/root" -S "$version" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r file; do
  case $file in
  *.ko) cp "$file" "$cache/modules/" ;;
  *.ko.xz) xz -dc "$file" > "$cache/modules/$(basename "${file%.xz}")" ;;
  *) echo "guest-kernel: cannot unpack $file" >&2; exit 1 ;;
  esac
  module=$(basename "${file%.xz}")
  echo "$module ${module_options[${module%.ko}]-}" >> "$cache/modules/order"
done
echo "$wanted" > "$cache/modules/wanted"
echo "$package" > "$cache/package"
echo "guest-kernel: $package ready ($(tr '\n' ' ' < "$cache/modules/order"))" >&2
