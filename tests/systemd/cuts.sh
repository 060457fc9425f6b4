#!/bin/bash
# cuts.sh N IMAGE KERNEL-TREE INITRAMFS ACCEL SETTINGS
# Cuts the power of the booted machine (boot.sh) N times while korvelind writes every reading (the
# check's power-cut phase): each time at a random moment within three reading periods of its first
# history line of that boot, so that cuts land before, during and after its writes. After each cut
# the image is looked at as the next boot finds it, its journal replayed (e2fsck -E journal_only):
# the file system must be clean (e2fsck -fn), KORVELIN.dat one whole line, KORVELIN.csv whole lines
# only, in time order, beginning with every line the previous cut left and holding every line the
# machine saw but the last, and KORVELIN.ini byte for byte SETTINGS. Then the machine boots once
# more and must read again. One line per cut, then the count; the status is 0 only when no cut left
# any damage and every boot came up.
set -euo pipefail
(($# == 6)) || { sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
cuts=$1 image=$2 tree=$3 initramfs=$4 accel=$5 settings=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
files=$(mktemp -d "$(dirname "$image")/cut-files.XXXXXX")
trap 'rm -rf "$files"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
state=/var/lib/korvelin
line='\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d, -?\d+\.(?:\d\d|0)'

# take NAME: the service's file NAME as the image holds it, into $files/NAME (none: no file)
take() {
  rm -f "$files/$1"
  debugfs -R "dump -p $state/$1 $files/$1" "$image" > /dev/null 2>&1 || true
}
# matches FILE PATTERN: FILE's bytes, all of them, match the Perl PATTERN
matches() { perl -e 'my $pattern = shift; local $/; my $bytes = <STDIN> // ""; exit !($bytes =~ /\A(?:$pattern)\z/)' "$2" < "$1"; }
# damage_in_files: what is wrong with the files taken after a cut, nothing when they are whole
damage_in_files() {
  if [[ ! -e $files/KORVELIN.dat ]]; then
    echo "KORVELIN.dat is gone"
  elif ! matches "$files/KORVELIN.dat" "$line\xB0C\r\n"; then
    echo "KORVELIN.dat is not one whole line: $(od -An -c "$files/KORVELIN.dat" | tr -s ' \n' ' ')"
  fi
  if [[ ! -e $files/KORVELIN.csv ]]; then
    echo "KORVELIN.csv is gone"
  elif ! matches "$files/KORVELIN.csv" "(?:$line\r\n)*"; then
    echo "KORVELIN.csv is not whole lines only: $(od -An -c "$files/KORVELIN.csv" | tail -n 4 | tr -s ' \n' ' ')"
  else
    LC_ALL=C awk -F', ' '{ split($1, d, "."); t = d[3] d[2] d[1] $2; if (t < last) { print "KORVELIN.csv goes back in time at line " NR ": " $0; exit } last = t }' "$files/KORVELIN.csv"
    [[ ! -e $files/before.csv ]] || cmp -s -n "$(stat -c %s "$files/before.csv")" "$files/before.csv" "$files/KORVELIN.csv" ||
      echo "KORVELIN.csv lost lines that the cut before left: $(wc -l < "$files/before.csv") before, now $(wc -l < "$files/KORVELIN.csv")"
  fi
  cmp -s "$settings" "$files/KORVELIN.ini" || echo "KORVELIN.ini changed: $(od -An -c "$files/KORVELIN.ini" 2>&1 | tr -s ' \n' ' ')"
}
# damage_in_file_system: what e2fsck finds once the journal is replayed, as the next boot replays it
damage_in_file_system() {
  local out
  out=$(e2fsck -E journal_only -p "$image" 2>&1) || (($? <= 1)) || echo "the journal cannot be replayed: $out"
  out=$(e2fsck -fn "$image" 2>&1) || echo "e2fsck -fn finds damage: $(tail -n 20 <<< "$out")"
}

damaged=0
lines=$(take KORVELIN.csv && wc -l 2> /dev/null < "$files/KORVELIN.csv" || echo 0)
for ((cut = 1; cut <= cuts; cut++)); do
  [[ ! -e $files/KORVELIN.csv ]] || mv "$files/KORVELIN.csv" "$files/before.csv"
  for attempt in 1 2; do
    status=0
    "$here/boot.sh" --cut-within 6000 300 "$image" "$tree" "$initramfs" "$accel" power-cut > "$files/boot" 2>&1 || status=$?
    # A machine the emulator left stuck in its own kernel (a soft lockup, a stalled RCU) ran out of
    # time whatever the service did; killed, it was one more power cut. It is booted once more.
    if ((attempt == 2 || status != 124)) || ! grep -qE 'soft lockup|rcu_preempt self-detected stall' "$files/boot"; then
      break
    fi
    echo "cuts: the boot for cut $cut hung in the guest's kernel; booted again" >&2
  done
  if ((status != 0)) || ! grep -q '^boot: the power cut' "$files/boot"; then
    echo "cuts: the boot for cut $cut failed (status $status):" >&2
    cat "$files/boot" >&2
    exit 1
  fi
  damage=$(damage_in_file_system)
  take KORVELIN.dat
  take KORVELIN.csv
  take KORVELIN.ini
  damage+=$(damage_in_files)
  now=$(wc -l 2> /dev/null < "$files/KORVELIN.csv" || echo 0)
  # The service goes on only once a line is on the disk: of the lines the machine saw, only the
  # last can be lost.
  seen=$(sed -n 's/^writing: \([0-9]*\) history lines$/\1/p; s/^history: \([0-9]*\) lines$/\1/p' "$files/boot" | tail -n 1)
  seen=${seen:-0}
  ((now >= seen - 1)) || damage+="KORVELIN.csv has $now lines, though the machine saw $seen before the cut"
  echo "cut $cut: $(sed -n 's/^boot: the power cut \([0-9]*\) ms.*/\1 ms/p' "$files/boot") after the boot's first history line;" \
    "history $lines lines before the boot, $seen seen in it, $now after the cut${damage:+; DAMAGE: $damage}"
  [[ -z $damage ]] || damaged=$((damaged + 1))
  lines=$now
done
echo "cuts: $cuts cuts tried, $damaged left damage"
status=0
"$here/boot.sh" 300 "$image" "$tree" "$initramfs" "$accel" after-cuts || status=$?
((status == 0)) || { echo "cuts: the boot after the cuts failed (status $status)" >&2; exit 1; }
damage=$(damage_in_file_system)
[[ -z $damage ]] || { echo "cuts: after the boot that followed the cuts: $damage" >&2; exit 1; }
((damaged == 0))
