#!/usr/bin/env bash
# The window's programs on a machine without a desktop, as a user or a service manager starts them
# there (no X server and no Wayland compositor, none named or one named that does not answer):
# - korvelin and the demo say in one line of their own that the window needs a desktop and that
#   korvelind serves a machine without one, and end with status 1, no abort and no core;
# - korvelin-demo --help and -h tell its usage on stdout with status 0; an unknown option tells it on
#   stderr with status 2, the window never made.
#   The program is $KORVELIN, else $KORVELIN_BUILD_DIR/src/korvelin, else build/src/korvelin.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
program=${KORVELIN:-${KORVELIN_BUILD_DIR:-$e2e_root/build}/src/korvelin}
for binary in "$program" "$demo"; do
  [[ -x $binary ]] || { echo "$e2e_name: $binary is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$work"' EXIT
mkdir -m 700 "$work/instance" "$work/runtime"
mkdir "$work/run"

# A display number no X server listens on, by its socket in the file system or the abstract one.
silent=4711
while [[ -e /tmp/.X11-unix/X$silent ]] || grep -q "@/tmp/.X11-unix/X$silent\$" /proc/net/unix; do
  ((silent += 1))
done

no_desktop="korvelin: the window needs a desktop (X11 or Wayland) and none answers; on a machine without one, run korvelind"

# run ENVIRONMENT... -- COMMAND...: the command in the run directory under that environment alone
# (beside PATH, HOME and LANG), its stdout, stderr and status left in out, err and status.
run() {
  local settings=()
  while [[ $1 != -- ]]; do settings+=("$1"); shift; done
  shift
  status=0
  (cd "$work/run" && exec env -i PATH="$PATH" HOME="$HOME" LANG=C.UTF-8 \
    KORVELIN_DEMO_INSTANCE_DIR="$work/instance" "${settings[@]}" timeout 20 "$@" > "$work/out" 2> "$work/err") ||
    status=$?
}

cases=(
  "nothing named|"
  "an X display without a server|DISPLAY=:$silent"
  "Qt told to use X without a display|QT_QPA_PLATFORM=xcb"
  "a Wayland display without a compositor|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=korvelin-none XDG_RUNTIME_DIR=$work/runtime"
)
for case in "${cases[@]}"; do
  what=${case%%|*}
  read -r -a settings <<< "${case#*|}"
  for binary in "$program" "$demo"; do
    run "${settings[@]}" -- "$binary"
    ((status == 1)) || fail "$(basename "$binary") with $what ended with status $status, not 1: $(cat "$work/err")"
    [[ $(cat "$work/err") == "$no_desktop" ]] || fail "$(basename "$binary") with $what said: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "$(basename "$binary") with $what wrote on stdout: $(cat "$work/out")"
  done
done
[[ -z $(ls "$work/run") ]] || fail "the runs without a desktop left files: $(ls "$work/run")"

usage="Usage: korvelin-demo [--help] [SCENARIO]"
for option in --help -h; do
  run -- "$demo" "$option"
  ((status == 0)) || fail "korvelin-demo $option ended with status $status: $(cat "$work/err")"
  [[ $(head -n1 "$work/out") == "$usage" ]] || fail "korvelin-demo $option told: $(cat "$work/out")"
  [[ ! -s $work/err ]] || fail "korvelin-demo $option said on stderr: $(cat "$work/err")"
done
run -- "$demo" --simulate
((status == 2)) || fail "an unknown option ended the demo with status $status, not 2"
[[ $(head -n2 "$work/err") == "korvelin-demo: unknown option --simulate"$'\n'"$usage" ]] ||
  fail "an unknown option got: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "an unknown option wrote on stdout: $(cat "$work/out")"

passed
