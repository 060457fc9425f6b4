#!/bin/bash
# cross-root.sh DIR ARCH [PACKAGE...]
# Makes (or brings up to date) a minimal Debian 12 root of this machine's architecture in DIR for
# building ARCH's programs there, so that this machine's own package set is left as it was: ARCH
# added to dpkg, Debian's cross compilers for it (crossbuild-essential-ARCH), the build dependencies
# packaging/debian/control names, as ARCH's where they are libraries, and the PACKAGEs. Needs root.
set -euo pipefail
(($# >= 2)) || { sed -n '2,6s/^# \{0,1\}//p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(cd "$here/../.." && pwd)
dir=$1
arch=$2
shift 2

"$here/debian-root.sh" "$dir" bookworm
log=$dir.log
# apt-get build-dep reads the dependencies from a folder holding debian/control. The script is for
# the bash inside the root, which expands it with its own arguments.
# shellcheck disable=SC2016
"$here/in-root.sh" --bind "$source/packaging:/packaging:ro" "$dir" bash -euo pipefail -c '
  arch=$1
  shift
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  # A root kept for weeks would otherwise ask the mirror for versions it no longer has.
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "crossbuild-essential-$arch" "$@"
  apt-get build-dep -y -qq --no-install-recommends -a "$arch" /packaging
  apt-get clean' bash "$arch" "$@" > "$log" 2>&1 ||
  { tail -n 30 "$log" >&2; exit 1; }
