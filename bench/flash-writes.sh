#!/usr/bin/env bash
# The bytes korvelind's files cost a flash card, counted where the card would count them: korvelind on
# a simulated thermometer at GetTemp=2, each setting in an ext4 image of its own on a loop device
# (mounted with the default options, as a Raspberry Pi's SD card root is: its journal committed every
# 5 s), all side by side in one run:
#   default                       no KORVELIN.ini keys
#   default, TextFile             [METRICS] TextFile on the card
#   Flush=0                       [FILES] Flush=0
#   Flush=0, TextFile             both
#   tmpfs folder, TextFile        the working folder on tmpfs, KORVELIN.ini and KORVELIN.csv linked
#                                 from the card (README "On a Raspberry Pi"), the metrics on the card
# Written bytes reach the device within the journal's commit interval or at a sync, so each device's
# write counters (/sys/block/loopN/stat) are read at both ends of the window with the service paused
# (SIGSTOP) and its file system synced; the readings in between are counted from KORVELIN.dat's time
# stamps. A day is 43200 readings. The goal: Flush=0 with TextFile at most 0.45 times the bytes of the
# default with TextFile; with KORVELIN_REFERENCE naming another build's korvelind (an earlier one, say),
# that build with TextFile runs beside the others and the goal is told against it too. Not run in CI;
# as root:
#   bench/flash-writes.sh [BUILD_DIR] [SECONDS]     (build-release and 120 s unless told)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd)
seconds=${2:-120}
service=$build/src/korvelind
[[ -x $service ]] || { echo "flash-writes.sh: $service is not built" >&2; exit 1; }
((EUID == 0)) || { echo "flash-writes.sh: loop devices and mounts need root" >&2; exit 1; }

reference=${KORVELIN_REFERENCE:-}
[[ -z $reference || -x $reference ]] || { echo "flash-writes.sh: $reference is no program" >&2; exit 1; }

names=(default default-textfile flush0 flush0-textfile tmpfs-textfile)
[[ -z $reference ]] || names+=(reference-textfile)
declare -A title=([default]="default" [default-textfile]="default, TextFile" [flush0]="Flush=0"
  [flush0-textfile]="Flush=0, TextFile" [tmpfs-textfile]="tmpfs folder, TextFile"
  [reference-textfile]="reference, TextFile")
declare -A device pid mounted

work=$(mktemp -d /tmp/korvelin-flash.XXXXXX)
stop_all() {
  local name
  for name in "${!pid[@]}"; do
    kill -TERM "${pid[$name]}" 2> /dev/null || true
    kill -CONT "${pid[$name]}" 2> /dev/null || true
    wait "${pid[$name]}" 2> /dev/null || true
  done
  for name in "${!mounted[@]}"; do umount "${mounted[$name]}" 2> /dev/null || true; done
  for name in "${!device[@]}"; do losetup -d "${device[$name]}" 2> /dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

cat > "$work/sensor.scenario" << 'SCENARIO'
0 plug sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
SCENARIO

# KORVELIN.ini as a Windows editor saves it: CR LF line ends.
write_ini() {
  local file=$1
  shift
  printf '%s\r\n' "$@" > "$file"
}

for name in "${names[@]}"; do
  card=$work/$name/card
  mkdir -p "$card"
  # 4 KiB blocks, as on a card; the inode tables and journal made at once, so that no background
  # initialisation writes during the window.
  truncate -s 512M "$work/$name/image"
  mkfs.ext4 -q -b 4096 -E lazy_itable_init=0,lazy_journal_init=0 "$work/$name/image"
  device[$name]=$(losetup -f --show "$work/$name/image")
  mount "${device[$name]}" "$card"
  mounted[$name]=$card
  folder=$card/korvelin
  mkdir -m 755 "$folder"
  case $name in
    default) ;;
    default-textfile | reference-textfile) write_ini "$folder/KORVELIN.ini" '[METRICS]' 'TextFile=korvelin.prom' ;;
    flush0) write_ini "$folder/KORVELIN.ini" '[FILES]' 'Flush=0' ;;
    flush0-textfile) write_ini "$folder/KORVELIN.ini" '[FILES]' 'Flush=0' '[METRICS]' 'TextFile=korvelin.prom' ;;
    tmpfs-textfile)
      write_ini "$folder/KORVELIN.ini" '[METRICS]' "TextFile=$folder/korvelin.prom"
      mkdir -m 755 "$work/$name/live"
      mount -t tmpfs -o size=1m,mode=0755 tmpfs "$work/$name/live"
      mounted[$name-live]=$work/$name/live
      ln -s "$folder/KORVELIN.ini" "$folder/KORVELIN.csv" "$work/$name/live/"
      folder=$work/$name/live
      ;;
  esac
  mkdir -m 700 "$work/$name/runtime"
  program=$service
  [[ $name != reference-textfile ]] || program=$reference
  (cd "$folder" && RUNTIME_DIRECTORY=$work/$name/runtime exec "$program" --simulate "$work/sensor.scenario" 2> "$work/$name/service.log") &
  pid[$name]=$!
  echo "$folder" > "$work/$name/folder"
done

# written NAME: the sectors written to the device, its write requests and its flushes.
written() { awk '{print $7, $5, $16}' "/sys/block/${device[$1]#/dev/}/stat"; }
# stamp_seconds NAME: KORVELIN.dat's time stamp, in seconds.
stamp_seconds() {
  local stamp
  stamp=$(head -c 20 "$(cat "$work/$1/folder")/KORVELIN.dat")
  date -d "${stamp:6:4}-${stamp:3:2}-${stamp:0:2} ${stamp:12:8}" +%s
}
# look NAME: pauses the service, syncs its file system, and prints its stamp and the counters.
look() {
  kill -STOP "${pid[$1]}"
  sync -f "${mounted[$1]}"
  echo "$(stamp_seconds "$1") $(written "$1")"
  kill -CONT "${pid[$1]}"
}

for name in "${names[@]}"; do
  for _ in $(seq 100); do
    [[ -s "$(cat "$work/$name/folder")/KORVELIN.dat" ]] && break
    sleep 0.1
  done
  [[ -s "$(cat "$work/$name/folder")/KORVELIN.dat" ]] ||
    { echo "flash-writes.sh: $name wrote no KORVELIN.dat: $(cat "$work/$name/service.log")" >&2; exit 1; }
done
declare -A begun ended
for name in "${names[@]}"; do begun[$name]=$(look "$name"); done
sleep "$seconds"
for name in "${names[@]}"; do ended[$name]=$(look "$name"); done

# The first history line comes with the 31st reading, 62 s after the first.
((seconds < 64)) || [[ -s ${mounted[tmpfs-textfile]}/korvelin/KORVELIN.csv ]] ||
  { echo "flash-writes.sh: the tmpfs folder's history did not reach the card" >&2; exit 1; }

readings_a_day=43200
printf '%-24s %9s %15s %15s %15s %13s\n' setting readings "bytes/reading" "requests/rdg" "flushes/rdg" "MiB a day"
declare -A per_reading
for name in "${names[@]}"; do
  read -r t0 s0 w0 f0 <<< "${begun[$name]}"
  read -r t1 s1 w1 f1 <<< "${ended[$name]}"
  readings=$(((t1 - t0) / 2))
  ((readings > 0)) || { echo "flash-writes.sh: $name took no readings" >&2; exit 1; }
  per_reading[$name]=$(awk -v s=$((s1 - s0)) -v n="$readings" 'BEGIN {printf "%.0f", s * 512 / n}')
  awk -v name="${title[$name]}" -v n="$readings" -v b="${per_reading[$name]}" -v w=$((w1 - w0)) -v f=$((f1 - f0)) \
    -v day="$readings_a_day" \
    'BEGIN {printf "%-24s %9d %15d %15.2f %15.2f %13.1f\n", name, n, b, w / n, f / n, b * day / 1048576}'
done
against() {
  awk -v a="${per_reading[flush0-textfile]}" -v b="${per_reading[$1]}" -v name="${title[$1]}" \
    'BEGIN {r = a / b; printf "Flush=0, TextFile against %s: %.2fx (goal: at most 0.45x): %s\n", name, r, r <= 0.45 ? "met" : "missed"}'
}
against default-textfile
[[ -z $reference ]] || against reference-textfile
