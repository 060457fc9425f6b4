#!/bin/bash
# make-image.sh CACHE IMAGE CHECK DEB...
# The booted machine's disk: a fresh copy of the base root (base-root.sh) in which apt installs the
# DEBs as an administrator would (apt-get install ./x.deb), the kernel's modules that the machine
# and a USB gadget thermometer need, a host name, an fstab and a machine id (so systemd runs no
# first-boot set-up), CHECK as guest-check.service, which runs once the machine is up and then
# powers it off, with what the guests' checks share (tests/kernel/guest-lib.sh) beside it,
# early-sensor.service for the boots that plug a thermometer in early, and the service's settings
# for the power cuts (power-cut.ini). The root becomes the raw ext4 IMAGE through mkfs.ext4 -d: no loop device, no mount.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=$1 image=$2 check=$3
shift 3
tree=$cache/kernel-tree
kver=$(basename "$(ls -d "$tree"/lib/modules/*)")
root=$image.root
rm -rf "$root"
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
cp -a "$cache/base" "$root"
rm -f "$root/.packages"
cp "$@" "$root/tmp/"
mkdir -p "$cache/apt-archives/partial"
# shellcheck disable=SC2016 # the script is the root's bash's to expand
"$here/../chroot/in-root.sh" --bind "$cache/apt-archives:/var/cache/apt/archives" "$root" bash -c '
  cd /tmp && apt-get install -y -qq --no-install-recommends "${@/#/./}" > /tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
  rm -f /tmp/*' bash "${@##*/}"

modules=$tree/lib/modules/$kver
rm -rf "$root/lib/modules"
mkdir -p "$root/lib/modules/$kver"
# The disk, the check's port and a random source; the virtual USB bus, the gadget's functions and
# the host's HID drivers for the thermometer.
for module in virtio_pci virtio_blk virtio_console virtio_rng ext4 crc32c_generic autofs4 configfs \
  dummy_hcd libcomposite usb_f_fs usbhid hid_generic; do
  modprobe -d "$tree" -S "$kver" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r file; do
  mkdir -p "$root/$(dirname "${file#"$tree"/}")"
  cp "$file" "$root/${file#"$tree"/}"
done
cp "$modules"/modules.{order,builtin,builtin.modinfo} "$root/lib/modules/$kver/"
depmod -b "$root" "$kver"

echo guest > "$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\tguest\n' > "$root/etc/hosts"
echo '/dev/vda / ext4 defaults 0 1' > "$root/etc/fstab"
rm -f "$root/etc/machine-id"
systemd-machine-id-setup --root="$root" > /dev/null 2>&1
ln -sf /lib/systemd/system/multi-user.target "$root/etc/systemd/system/default.target"

install -m 755 "$check" "$root/usr/local/sbin/guest-check"
cat > "$root/etc/systemd/system/guest-check.service" << 'UNIT'
[Unit]
Description=The test's checks in the booted machine
After=multi-user.target

[Service]
Type=oneshot
ExecStart=/usr/local/sbin/guest-check
ExecStopPost=/bin/systemctl --no-block poweroff
StandardOutput=journal+console
StandardError=journal+console

[Install]
WantedBy=multi-user.target
UNIT
install -m 644 "$here/early-sensor.service" "$root/etc/systemd/system/"
install -D -m 644 "$here/power-cut.ini" "$root/usr/local/share/korvelin-test/power-cut.ini"
install -m 644 "$here/../kernel/guest-lib.sh" "$root/usr/local/share/korvelin-test/"
for unit in guest-check early-sensor; do
  ln -sf "/etc/systemd/system/$unit.service" "$root/etc/systemd/system/multi-user.target.wants/"
done

megabytes=$(du -sm "$root" | cut -f1)
rm -f "$image"
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 -d "$root" "$image" "$((megabytes + 400))M" > /dev/null
