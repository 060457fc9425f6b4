#!/usr/bin/env bash
# A file-size limit (ulimit -f) that the history file has passed, with SIGXFSZ at its default as a
# login shell leaves it: each history line is one more failed write, and the program goes on
# reading and rewriting KORVELIN.dat; the history keeps its bytes.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' 'Counter=1'
cat > "$work/thermometer.scenario" <<'EOF'
0 plug sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
EOF
limit_blocks=2 # of 1024 bytes
head -c 4096 /dev/zero | tr '\0' '#' > "$run/KORVELIN.csv"

# The condition: under this limit, with the signal at its default, appending ends the writer.
cp "$run/KORVELIN.csv" "$work/probe"
status=0
{ (ulimit -f "$limit_blocks" && exec env --default-signal=XFSZ bash -c "printf x >> '$work/probe'"); } 2>/dev/null ||
  status=$?
{ ((status > 128)) && [[ $(kill -l $((status - 128))) == XFSZ ]]; } ||
  fail "an append past the limit did not end the writer by SIGXFSZ (status $status)"

(cd "$run" && ulimit -f "$limit_blocks" &&
  exec env --default-signal=XFSZ "$demo" "$work/thermometer.scenario" > demo.log 2>&1) &
demo_pid=$!
xsession_keep "$demo_pid"

wait_until -t 15 "no KORVELIN.dat after the second reading" test -s "$run/KORVELIN.dat"
cp "$run/KORVELIN.dat" "$work/dat.before"
dat_changes() { ! cmp -s "$run/KORVELIN.dat" "$work/dat.before"; }
# The second reading tried its history line; a third reading shows the program lived through it.
wait_until -t 15 "the program stopped writing after its history line passed the limit" dat_changes
running "$demo_pid" || fail "the program ended"
[[ $(head -c 20 "$run/KORVELIN.dat") =~ ^[0-3][0-9]\.[01][0-9]\.[0-9]{4},\ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
  fail "KORVELIN.dat holds no reading: $(cat -v "$run/KORVELIN.dat")"
(($(stat -c %s "$run/KORVELIN.csv") == 4096)) || fail "the history file changed past the limit"

passed
