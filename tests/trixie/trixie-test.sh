#!/bin/bash
# trixie-test.sh [--prepare] CACHE
# Makes (or reuses) a minimal Debian 13 root in CACHE, checks there that every package scripts/setup
# names exists in Debian 13 and installs those for building and testing; then builds the program,
# its tools and the unit and widget tests with warnings as errors in CACHE/build and runs the tests.
# --prepare stops before the build (scripts/test prepares the root while the main build runs).
# Needs root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/chroot/root-test.sh
source "$here/../chroot/root-test.sh"
cache=$(mkdir -p "$1" && cd "$1" && pwd)
root_test_needs "debootstrap, chroot"

in_root() {
  process_group_run "$here/../chroot/in-root.sh" --bind "$source:/src:ro" --bind "$cache/build:/build" \
    --bind "$cache/apt-archives:/var/cache/apt/archives" "$cache/root-trixie" "$@"
}

started=$SECONDS
process_group_run "$here/../chroot/debian-root.sh" "$cache/root-trixie" trixie
mkdir -p "$cache/build" "$cache/apt-archives/partial"
in_root bash -euo pipefail -c '/src/scripts/setup --simulate > /dev/null; /src/scripts/setup build tests'
echo "trixie-test: root ready ($((SECONDS - started)) s)"
$prepare_only && exit 0

# The script is for the bash inside the root, which expands it.
# shellcheck disable=SC2016
in_root bash -euo pipefail -c '
  echo "trixie-test: $(g++ --version | head -n 1); Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
  cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON \
    -DKORVELIN_BUILD_TESTS=ON -DKORVELIN_BUILD_BENCH=OFF > /dev/null
  cmake --build /build --target korvelin korvelin-demo korvelin-hidlist korvelin-virtual-sensor korvelin-tests
  ctest --test-dir /build -L unit -j2 --output-on-failure > /build/unit.log 2>&1 || { cat /build/unit.log; exit 1; }
  tail -n 3 /build/unit.log'
echo "trixie-test: passed ($((SECONDS - started)) s)"
