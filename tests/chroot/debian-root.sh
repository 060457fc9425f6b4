#!/bin/bash
# debian-root.sh DIR SUITE [PACKAGE...]
# Makes a minimal Debian SUITE root in DIR with debootstrap --variant=minbase (and PACKAGEs), from the
# mirror this machine's apt uses (or KORVELIN_DEBIAN_MIRROR). A finished root is kept: DIR/.suite
# names what it was made as, and a different SUITE or PACKAGE list makes it again. The root is made
# beside DIR and moved into place only when complete, so a run that is stopped leaves no half root.
set -euo pipefail
(($# >= 2)) || { sed -n '2,6s/^# \{0,1\}//p' "$0" >&2; exit 2; }
dir=$1
suite=$2
shift 2
wanted="$suite $*"
[[ -s $dir/.suite && $(cat "$dir/.suite") == "$wanted" ]] && exit 0

((EUID == 0)) || { echo "debian-root: debootstrap needs root" >&2; exit 1; }
command -v debootstrap > /dev/null || { echo "debian-root: debootstrap is missing (scripts/setup installs it)" >&2; exit 1; }

# The first Debian archive in apt's sources, deb822 or one-line, that is not the security archive.
shopt -s nullglob
sources=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
mirror=${KORVELIN_DEBIAN_MIRROR:-$(cat "${sources[@]}" 2> /dev/null | grep -oE 'https?://[^ ]+/debian/?( |$)' |
	grep -v security | head -n 1 | tr -d ' ' || true)}
[[ -n $mirror ]] || { echo "debian-root: no Debian mirror in /etc/apt/sources.list*; set KORVELIN_DEBIAN_MIRROR" >&2; exit 1; }

mkdir -p "$(dirname "$dir")"
new=$dir.new
rm -rf "$new"
trap 'rm -rf "$new"' EXIT
include=()
(($# == 0)) || include=(--include="$(IFS=,; echo "$*")")
echo "debian-root: making a $suite root from $mirror in $dir" >&2
start=$SECONDS
if ! debootstrap --variant=minbase "${include[@]}" "$suite" "$new" "$mirror" > "$new.log" 2>&1; then
	tail -n 20 "$new.log" >&2
	rm -f "$new.log"
	exit 1
fi
rm -f "$new.log"
# A test root need not survive a power cut: dpkg may skip its syncs, which makes installing much faster.
echo force-unsafe-io > "$new/etc/dpkg/dpkg.cfg.d/unsafe-io"
# Downloaded packages are kept beside the root, not in it (see in-root.sh).
rm -f "$new"/var/cache/apt/archives/*.deb
echo "$wanted" > "$new/.suite"
rm -rf "$dir"
mv "$new" "$dir"
echo "debian-root: $suite root ready in $((SECONDS - start)) s" >&2
