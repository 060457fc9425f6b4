# shellcheck shell=bash
# Sourced at the top of a test that makes Debian roots and works in them: the script leads a process
# group of its own (process-group.sh), source is the project's tree, and a leading --prepare is
# taken off the arguments into prepare_only (the test then makes its roots only: scripts/test makes
# them while the program builds).

# shellcheck source=tests/chroot/process-group.sh
source "$(dirname "${BASH_SOURCE[0]}")/process-group.sh"
# shellcheck disable=SC2034 # the test's
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prepare_only=false
if [[ ${1-} == --prepare ]]; then
  # shellcheck disable=SC2034 # the test's
  prepare_only=true
  shift
fi

# root_test_needs WHAT: ends the test as skipped unless it runs as root, which WHAT needs. ctest
# reports 77 as skipped: developers run scripts/test under their own account, CI as root.
root_test_needs() {
  ((EUID == 0)) || { echo "$(basename "$0" .sh): skipped: needs root ($1)" >&2; exit 77; }
}
