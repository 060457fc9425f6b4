#!/bin/bash
# initramfs.sh KERNEL-TREE OUT
# The booted machine's initramfs: busybox-static, initramfs-init, and the modules it loads to reach
# its root disk (virtio and ext4, with their dependencies) from KERNEL-TREE (kernel-tree.sh).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$1 out=$2
kver=$(basename "$(ls -d "$tree"/lib/modules/*)")
busybox=$(command -v busybox)
! ldd "$busybox" > /dev/null 2>&1 || { echo "initramfs: busybox must be busybox-static" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage"/{bin,modules,dev,proc,sys}
cp "$busybox" "$stage/bin/busybox"
cp "$here/initramfs-init" "$stage/init"
for module in virtio_pci virtio_blk ext4 crc32c_generic; do
  modprobe -d "$tree" -S "$kver" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r file; do
  cp "$file" "$stage/modules/"
  basename "$file" >> "$stage/modules/order"
done
(cd "$stage" && find . | cpio -o -H newc --quiet | gzip -1) > "$out.new"
mv "$out.new" "$out"
