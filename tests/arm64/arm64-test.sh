#!/bin/bash
# arm64-test.sh [--prepare] BUILD CACHE
# The program on arm64, the boards that sit beside a thermometer, run here under qemu's user-mode
# emulation. Builds the two arm64 packages with scripts/package --arch arm64; installs the
# service's package in a fresh copy of a minimal arm64 Debian 12 root kept in CACHE and checks that
# it writes the same bytes for a scenario as BUILD's korvelind does on this machine; then builds the
# unit and widget tests for arm64 in scripts/package's cross root, installs the program's package
# in that arm64 root and runs the tests there with ctest. --prepare makes the two Debian roots only
# (scripts/test makes them while the program builds). Needs root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/chroot/root-test.sh
source "$here/../chroot/root-test.sh"
build=$(cd "$1" && pwd)
cache=$(mkdir -p "$2" && cd "$2" && pwd)
root_test_needs "debootstrap, chroot, binfmt_misc"

section() { echo "arm64-test: $1 ($((SECONDS - started)) s so far)"; }
started=$SECONDS
chroot_scripts=$here/../chroot
cross_root=$build/cross-root-arm64
arm64_root=$cache/root-bookworm-arm64
"$chroot_scripts/emulation.sh" arm64
# The cross root waits mostly for the network and dpkg, the arm64 root for the emulated processor.
"$chroot_scripts/cross-root.sh" "$cross_root" arm64 libgtest-dev:arm64 &
making_cross_root=$!
"$chroot_scripts/debian-root.sh" "$arm64_root" bookworm arm64 &
wait $!
wait $making_cross_root
section "roots ready"
$prepare_only && exit 0

process_group_run env KORVELIN_BUILD_DIR="$build" "$source/scripts/package" --arch arm64 > "$cache/package.log" ||
  { cat "$cache/package.log"; exit 1; }
# The last three lines: the outputs' package, the program's, then the service's.
mapfile -t debs < <(tail -n 3 "$cache/package.log")
section "built $(basename "${debs[0]}"), $(basename "${debs[1]}") and $(basename "${debs[2]}")"

work=
cleanup() { [[ -z $work ]] || rm -rf "$work"; }
work=$(mktemp -d "$cache/run.XXXXXX")
root=$work/root
cp -a "$arm64_root" "$root"
cp "${debs[@]}" "$root/tmp/"
mkdir -p "$cache/apt-archives/partial"
# in_arm64_root [--bind FROM:TO[:ro]]... COMMAND...
in_arm64_root() {
  local binds=()
  while [[ $1 == --bind ]]; do
    binds+=("$1" "$2")
    shift 2
  done
  process_group_run "$chroot_scripts/in-root.sh" --bind "$cache/apt-archives:/var/cache/apt/archives" \
    "${binds[@]}" "$root" "$@"
}
in_arm64_root bash -euo pipefail -c 'apt-get update -qq
  apt-get install -y -qq --no-install-recommends /tmp/korvelind_*.deb /tmp/korvelin-outputs_*.deb > /tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }'
# shellcheck disable=SC2016 # dpkg-query's own fields, not the shell's
section "$(in_arm64_root dpkg-query -W -f='${Package} ${Version} ${Architecture}' korvelind) installed"

# One scenario, played by the service on both machines: a keyboard and a thermometer chosen by its
# name in Windows-1251, readings above and below zero, a missing probe, history every second reading.
scenario=$work/scenario
mkdir -p "$scenario"
printf '[HID]\r\nProductName=\xd2\xe5\xf0\xec\xee\xec\xe5\xf2\xf0\r\n[TIMERS]\r\nCounter=2\r\n' > "$scenario/KORVELIN.ini"
# Readings come every two seconds after the attach; the reports change halfway between them.
cat > "$scenario/readings.scenario" << 'SCENARIO'
0  plug   k1 vendor="Acme" product="Keyboard" vid=5824 pid=1504
0  plug   t1 vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report t1 00 00 17 08 55 aa 00 00 00
3  report t1 00 01 05 08 55 aa 00 00 00
5  report t1 00 01 00 01 55 aa 00 00 00
7  report t1 00 00 64 0f 55 aa 00 00 00
9  report t1 00 01 ff 00 55 aa 00 00 00
11 report t1 00 00 16 04 55 aa 00 00 00
13 quit
SCENARIO
for side in amd64 arm64; do
  mkdir -p "$work/$side/play/run"
  cp "$scenario/KORVELIN.ini" "$work/$side/play/"
done
(cd "$work/amd64/play" && RUNTIME_DIRECTORY=$PWD/run exec "$build/src/korvelind" --simulate "$scenario/readings.scenario") \
  2> "$work/amd64/korvelind.log" &
on_amd64=$!
in_arm64_root --bind "$scenario:/scenario:ro" --bind "$work/arm64/play:/play" bash -c \
  'cd /play && RUNTIME_DIRECTORY=/play/run exec korvelind --simulate /scenario/readings.scenario' \
  2> "$work/arm64/korvelind.log" || { cat "$work/arm64/korvelind.log"; exit 1; }
wait $on_amd64 || { cat "$work/amd64/korvelind.log"; exit 1; }
# The time stamps are those of each run's readings; every other byte is the scenario's and the same.
stamped() { LC_ALL=C sed -E 's/^[0-3][0-9]\.[01][0-9]\.[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9], /DATE, TIME, /' "$1"; }
# The last reading in Windows-1251 (the degree sign is 0xB0) with CR LF; history with the third
# reading and the fifth, the missing probe being none.
declare -A expected=(
  [KORVELIN.dat]=$'DATE, TIME, 22.25\xb0C\r\n'
  [KORVELIN.csv]=$'DATE, TIME, -0.06\r\nDATE, TIME, 22.25\r\n'
)
for file in KORVELIN.dat KORVELIN.csv; do
  cmp <(stamped "$work/amd64/play/$file") <(printf '%s' "${expected[$file]}") ||
    { echo "arm64-test: $file on amd64 is not the scenario's: $(od -c "$work/amd64/play/$file")" >&2; exit 1; }
  cmp <(stamped "$work/amd64/play/$file") <(stamped "$work/arm64/play/$file") || {
    echo "arm64-test: $file differs on arm64: $(od -c "$work/arm64/play/$file")" >&2
    echo "on amd64: $(od -c "$work/amd64/play/$file")" >&2
    exit 1
  }
done
section "korvelind wrote the same bytes on arm64 as on amd64"

# The tests as a user of the board would build them there, but with the cross compilers of the
# cross root; each found when ctest runs, on arm64, not when the build ends.
mkdir -p "$cache/build"
process_group_run "$chroot_scripts/in-root.sh" --bind "$source:/src:ro" --bind "$cache/build:/build" "$cross_root" \
  bash -euo pipefail -c '
  cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON \
    -DKORVELIN_BUILD_TESTS=ON -DKORVELIN_BUILD_BENCH=OFF -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ \
    -DPKG_CONFIG_EXECUTABLE=/usr/bin/aarch64-linux-gnu-pkg-config \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST > /dev/null
  cmake --build /build --target korvelin-tests > /build/build.log 2>&1 || { tail -n 40 /build/build.log; exit 1; }' &
building=$!
# What the tests need beside the program's package: fonts the captions are measured in, the zone
# files, the sources of the users' locales, Qt Test, and ctest.
in_arm64_root bash -euo pipefail -c '
  apt-get install -y -qq --no-install-recommends /tmp/korvelin_*.deb /tmp/korvelin-outputs_*.deb fonts-dejavu-core fonts-liberation tzdata \
    locales libqt6test6 cmake > /tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }'
wait $building
section "unit and widget tests built for arm64, the program installed"
in_arm64_root --bind "$source:/src:ro" --bind "$cache/build:/build" bash -c '
  ctest --test-dir /build -L unit -j2 --output-on-failure > /build/unit.log 2>&1 || { cat /build/unit.log; exit 1; }
  tail -n 3 /build/unit.log'
section "passed"
