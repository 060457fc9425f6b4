#!/bin/bash
# debian-root.sh DIR SUITE [ARCH]
# Makes a minimal Debian SUITE root in DIR with debootstrap --variant=minbase, from the mirror this
# machine's apt uses (or KORVELIN_DEBIAN_MIRROR), of this machine's architecture or of ARCH; a root
# of another architecture is finished under qemu's user-mode emulation. A finished root is kept:
# DIR/.suite names the suite and architecture it was made of. The root is made beside DIR and moved
# into place only when complete, so a run that is stopped leaves no half root.
set -euo pipefail
(($# == 2 || $# == 3)) || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
dir=$1
suite=$2
arch=${3:-$(dpkg --print-architecture)}
[[ -s $dir/.suite && $(cat "$dir/.suite") == "$suite $arch" ]] && exit 0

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
bootstrap=
stop() {
  # debootstrap leads a process group of its own, with the dpkg runs it starts.
  [[ -z $bootstrap ]] || kill -TERM -- "-$bootstrap" 2> /dev/null || true
  wait
  rm -rf "$new" "$new.log"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# run_stage COMMAND...: runs one stage of debootstrap, which leads a process group of its own.
run_stage() {
  setsid "$@" >> "$new.log" 2>&1 &
  bootstrap=$!
  if ! wait "$bootstrap"; then
    bootstrap=
    tail -n 20 "$new.log" >&2
    exit 1
  fi
  bootstrap=
}
echo "debian-root: making a $suite $arch root from $mirror in $dir" >&2
start=$SECONDS
if [[ $arch == "$(dpkg --print-architecture)" ]]; then
  run_stage debootstrap --variant=minbase "$suite" "$new" "$mirror"
else
  "$(dirname "$0")/emulation.sh" "$arch"
  run_stage debootstrap --variant=minbase --arch="$arch" --foreign "$suite" "$new" "$mirror"
  run_stage chroot "$new" /debootstrap/debootstrap --second-stage
fi
# A test root need not survive a power cut: dpkg may skip its syncs, which makes installing much faster.
echo force-unsafe-io > "$new/etc/dpkg/dpkg.cfg.d/unsafe-io"
# Downloaded packages are kept beside the root, not in it (see in-root.sh).
rm -f "$new"/var/cache/apt/archives/*.deb
echo "$suite $arch" > "$new/.suite"
rm -rf "$dir"
mv "$new" "$dir"
echo "debian-root: $suite $arch root ready in $((SECONDS - start)) s" >&2
