#!/bin/bash
# package-test.sh BUILD CACHE
# Builds the packages into BUILD/package, makes (or reuses) a minimal Debian 12 root in CACHE, and
# runs installed-checks.sh with the program's package in a fresh copy of it and service-checks.sh
# with the service's package and the README's steps in another, so that what the service brings is
# seen alone; both with the outputs' package they depend on beside them. Needs root.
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
# The last three lines: the outputs' package, the program's, then the service's.
mapfile -t debs < <(tail -n 3 "$cache/package.log")
outputs_deb=${debs[0]}
deb=${debs[1]}
service_deb=${debs[2]}
[[ $(basename "$outputs_deb") == korvelin-outputs_* && $(basename "$deb") == korvelin_* &&
  $(basename "$service_deb") == korvelind_* ]] ||
  { echo "package-test: scripts/package named no korvelin-outputs, korvelin and korvelind packages last" >&2; exit 1; }
section "built $(basename "$outputs_deb"), $(basename "$deb") and $(basename "$service_deb")"
process_group_run "$here/../chroot/debian-root.sh" "$cache/root-bookworm" bookworm
section "root ready"

work=
cleanup() { [[ -z $work ]] || rm -rf "$work"; }
work=$(mktemp -d "$cache/run.XXXXXX")
mkdir -p "$cache/apt-archives/partial"
# check_in_fresh_root NAME CHECKS DEB [FILE...]: runs CHECKS on DEB in a fresh copy of the root.
check_in_fresh_root() {
  local root=$work/$1 checks=$2 package=$3
  shift 3
  cp -a "$cache/root-bookworm" "$root"
  cp "$package" "$checks" "$here/check-steps.sh" "$@" "$root/tmp/"
  process_group_run "$here/../chroot/in-root.sh" --bind "$cache/apt-archives:/var/cache/apt/archives" "$root" \
    bash "/tmp/$(basename "$checks")" "/tmp/$(basename "$package")"
  rm -rf "$root"
}
check_in_fresh_root root "$here/installed-checks.sh" "$deb" "$outputs_deb" "$source/scripts/lib/xsession.sh" "$source/LICENSE"
section "korvelin passed"
check_in_fresh_root service-root "$here/service-checks.sh" "$service_deb" "$outputs_deb" "$source/README.md"
section "korvelind passed"
