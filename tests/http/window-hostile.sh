#!/usr/bin/env bash
# The window's server among half-sent requests: while 100 requests from 127.0.0.2 are held open, a
# scrape from 127.0.0.1 is answered, the window goes on reading, and a double-click still switches
# its view at once.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port"
start_demo "$run" "$e2e_root/tests/util/steady.scenario"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
wait_until -t 15 "the window served no reading on port $port" sensor_served "$port"

/usr/bin/python3 "$(dirname "$0")/half-requests.py" 127.0.0.2 "$port" 100 > "$work/held" &
xsession_keep $!
held() { grep -q '^held' "$work/held"; }
wait_until -t 70 "the half-sent requests were not made" held
for _ in 1 2 3; do
  answers "$port" /metrics || fail "a scrape from 127.0.0.1 was not answered while 127.0.0.2 $(cat "$work/held")"
done

wait_until -t 10 "the window wrote no reading" test -s "$run/KORVELIN.dat"
stamp=$(head -c 20 "$run/KORVELIN.dat")
newer_reading() { [[ $(head -c 20 "$run/KORVELIN.dat") != "$stamp" ]]; }
wait_until -t 6 "the window stopped reading" newer_reading
before=$(steady_picture_of "$main")
double_click "$main"
switched() { [[ $(picture_of "$main") != "$before" ]]; }
wait_until -t 2 "a double-click did not switch the view" switched

passed
