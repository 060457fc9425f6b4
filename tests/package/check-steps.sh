# shellcheck shell=bash
# Sourced by the checks that run inside a Debian root: their report lines (named after the script),
# their failure, and apt-get installs that show apt's output only when they fail.
step() { echo "$(basename "$0" .sh): $*"; }
fail() {
  echo "$(basename "$0" .sh): FAILED: $*" >&2
  exit 1
}
apt_install() { apt-get install -y -qq --no-install-recommends "$@" > /tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }; }
