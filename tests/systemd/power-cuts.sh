#!/bin/bash
# power-cuts.sh N [CACHE]
# The systemd test (systemd-test.sh) with N power cuts instead of its 8, for a run by hand: the
# README's figure comes from power-cuts.sh 100. CACHE is /var/tmp/korvelin-power-cuts unless given.
# Needs root.
set -euo pipefail
if ! (($# == 1 || $# == 2)) || [[ ! $1 =~ ^[0-9]+$ ]]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
exec "$(dirname "${BASH_SOURCE[0]}")/systemd-test.sh" --cuts "$1" "${2:-/var/tmp/korvelin-power-cuts}"
