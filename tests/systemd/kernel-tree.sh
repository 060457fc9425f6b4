#!/bin/bash
# kernel-tree.sh CACHE
# Unpacks Debian's current kernel package, the one the kernel tests take their kernel from, into
# CACHE/kernel-tree whole: boot/vmlinuz-KVER and lib/modules/KVER with depmod's files, from which the
# booted machine's image takes its modules. Unpacked, never installed (that would touch this
# machine's /boot). A tree of the current package is kept; without package lists a kept tree is used.
set -euo pipefail
tree=$1/kernel-tree
current_package() {
  apt-cache depends linux-image-amd64 2> /dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}
package=$(current_package) || true
if [[ -z $package && ! -s $tree/.package ]]; then
  apt-get update -qq > /dev/null 2>&1 || true
  package=$(current_package) || true
fi
if [[ -z $package ]]; then
  [[ -s $tree/.package ]] && exit 0
  echo "kernel-tree: cannot resolve linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
[[ -s $tree/.package && $(cat "$tree/.package") == "$package" ]] && exit 0

work=$(mktemp -d "$1/kernel-tree-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
echo "kernel-tree: fetching $package" >&2
# apt's download user cannot write here; apt then downloads as root and says so.
(cd "$work" && { apt-get download -q "$package" 2>&1 | grep -v 'unsandboxed' >&2 || true; })
dpkg-deb -x "$work"/*.deb "$work/tree"
depmod -b "$work/tree" "${package#linux-image-}"
echo "$package" > "$work/tree/.package"
rm -rf "$tree"
mv "$work/tree" "$tree"
