# shellcheck shell=bash
# Sourced by the checks that run inside a test guest (guest-checks.sh here, and the systemd test's
# guest-check.sh, whose image carries this file): a check's lines, each failure counted in failures,
# and waiting for a state of the guest.

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds
wait_for() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}
