#!/bin/bash
# trixie-test.sh CACHE
# Makes (or reuses) a minimal Debian 13 root in CACHE, installs what scripts/setup names for
# building and testing there, checks that every other package it names exists in Debian 13, then
# builds the program, its tools and the unit and widget tests with warnings as errors in
# CACHE/build and runs the tests. Needs root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(cd "$here/../.." && pwd)
cache=$(mkdir -p "$1" && cd "$1" && pwd)
# ctest reports 77 as skipped: developers run scripts/test under their own account, CI as root.
((EUID == 0)) || { echo "trixie-test: skipped: needs root (debootstrap, chroot)" >&2; exit 77; }

started=$SECONDS
"$here/../chroot/debian-root.sh" "$cache/root-trixie" trixie
echo "trixie-test: root ready ($((SECONDS - started)) s)"
mkdir -p "$cache/build" "$cache/apt-archives/partial"
"$here/../chroot/in-root.sh" --bind "$source:/src:ro" --bind "$cache/build:/build" \
	--bind "$cache/apt-archives:/var/cache/apt/archives" "$cache/root-trixie" bash -euo pipefail -c '
		/src/scripts/setup --simulate > /dev/null
		/src/scripts/setup build tests
		echo "trixie-test: $(g++ --version | head -n 1); Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
		cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON \
			-DKORVELIN_BUILD_BENCH=OFF > /dev/null
		cmake --build /build --target korvelin korvelin-demo korvelin-hidlist korvelin-virtual-sensor korvelin-tests
		ctest --test-dir /build -L unit -j2 --output-on-failure | tail -n 5'
echo "trixie-test: passed ($((SECONDS - started)) s)"
