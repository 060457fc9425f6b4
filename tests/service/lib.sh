# shellcheck shell=bash
# What the service scenarios share: korvelind on simulated thermometers (its --simulate) in working
# directories of their own, with a runtime directory of the scenario's own for its lock, as systemd
# gives one; no X server. The end-to-end library's helpers do the rest; every process started here is
# stopped, and the directories removed, however the scenario ends.
#   korvelind is $KORVELIND, else $KORVELIN_BUILD_DIR/src/korvelind, else build/src/korvelind.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

service=${KORVELIND:-${KORVELIN_BUILD_DIR:-$e2e_root/build}/src/korvelind}

# service_begin: the scenario's folders; after e2e_begin, the service runs beside the window's session.
service_begin() {
  [[ -x $service ]] || { echo "$e2e_name: $service is not built" >&2; exit 1; }
  if [[ -z $work ]]; then
    work=$(mktemp -d)
    trap 'xsession_stop; rm -rf "$work"' EXIT
  fi
  mkdir -m 700 "$work/runtime"
}

# start_service DIRECTORY SCENARIO [RUNTIME]: korvelind started there (made if missing), its stderr
# in service.log there, its lock in the scenario's runtime directory or in RUNTIME (made if missing),
# as systemd gives each instance of a template its own; its process id is left in service_pid.
start_service() {
  local dir=$1 scenario=$2 runtime=${3:-$work/runtime}
  mkdir -p "$dir"
  [[ -d $runtime ]] || mkdir -m 700 "$runtime"
  (cd "$dir" && RUNTIME_DIRECTORY=$runtime exec env "${program_env[@]}" "$service" --simulate "$scenario" > service.out 2> service.log) &
  service_pid=$!
  xsession_keep "$service_pid"
}

# said DIRECTORY LINE: the service there wrote the line, its name before it.
said() { grep -qxF -- "korvelind: $2" "$1/service.log"; }

# ended_with SECONDS PID: waits that long for the process to end and leaves its exit status in status.
# shellcheck disable=SC2034 # status is the caller's
ended_with() {
  wait_until -t "$1" "the service $2 did not end within $1 s" ended "$2"
  status=0
  wait "$2" || status=$?
}

lock_free() { flock -n "$work/runtime/KORVELIN_some_big_big_unique_atom_name@$(hostname)" true; }
