#!/bin/bash
# package-test.sh BUILD CACHE
# Builds the package into BUILD/package, makes (or reuses) a minimal Debian 12 root in CACHE, and
# runs installed-checks.sh in a fresh copy of it. Needs root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/chroot/process-group.sh
source "$here/../chroot/process-group.sh"
source=$(cd "$here/../.." && pwd)
build=$1
cache=$2
# ctest reports 77 as skipped: developers run scripts/test under their own account, CI as root.
((EUID == 0)) || { echo "package-test: skipped: needs root (debootstrap, chroot)" >&2; exit 77; }

section() { echo "package-test: $1 ($((SECONDS - started)) s so far)"; }
started=$SECONDS
mkdir -p "$cache"
process_group_run env KORVELIN_BUILD_DIR="$build" "$source/scripts/package" > "$cache/package.log" ||
	{ cat "$cache/package.log"; exit 1; }
cat "$cache/package.log"
deb=$(tail -n 1 "$cache/package.log")
section "built $(basename "$deb")"
process_group_run "$here/../chroot/debian-root.sh" "$cache/root-bookworm" bookworm
section "root ready"

work=
cleanup() { [[ -z $work ]] || rm -rf "$work"; }
work=$(mktemp -d "$cache/run.XXXXXX")
cp -a "$cache/root-bookworm" "$work/root"
cp "$deb" "$here/installed-checks.sh" "$source/scripts/lib/xsession.sh" "$work/root/tmp/"
mkdir -p "$cache/apt-archives/partial"
process_group_run "$here/../chroot/in-root.sh" --bind "$cache/apt-archives:/var/cache/apt/archives" "$work/root" \
	bash /tmp/installed-checks.sh "/tmp/$(basename "$deb")"
section "passed"
