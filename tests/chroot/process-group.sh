# shellcheck shell=bash
# Sourced at the top of a test script that starts long work (builds, debootstrap, a Debian root):
# the script becomes the leader of a process group of its own, and however it ends, every process
# still in that group is stopped, and then the script's function cleanup runs if it has one. Long
# steps go through process_group_run: bash runs a trap only once the command in the foreground ends.

if [[ $(ps -o pgid= -p $$ | tr -d ' ') != "$$" ]]; then
  exec setsid "$BASH" "$0" "$@"
fi

process_group_stop() {
  trap '' TERM
  kill -TERM -- -$$ 2> /dev/null || true
  sleep 0.5
  local pid
  for pid in $(pgrep -g $$); do
    [[ $pid == "$$" || $pid == "$BASHPID" ]] || kill -KILL "$pid" 2> /dev/null || true
  done
  wait 2> /dev/null || true
  if declare -F cleanup > /dev/null; then cleanup; fi
}
trap process_group_stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

process_group_run() {
  "$@" &
  wait $!
}
