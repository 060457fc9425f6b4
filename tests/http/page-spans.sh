#!/usr/bin/env bash
# The page's spans in a real browser (headless chromium) over a 400-day history file korvelind read
# at its start, with no thermometer of its own: each span link's time and temperature labels, its
# lowest, highest and mean reading, the day without lines shown as a gap and an hour without
# readings said so; at a phone's width every span keeps a few time labels apart and nothing
# scrolls sideways. The page still needs nothing from elsewhere. Prints how long the 30-day and
# 400-day spans took to draw.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

# Moscow's clock is not UTC's, so labels in UTC would not pass for the browser's local time.
export TZ=Europe/Moscow
port=$(free_port)
run=$work/run
http_ini "$run" "$port"
now=$(date +%s)
/usr/bin/python3 "$(dirname "$0")/generated_history.py" "$run/KORVELIN.csv" "$now"
: > "$work/nothing.scenario"
program_env=("TZ=$TZ")
start_service "$run" "$work/nothing.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /

page=$(get "$port" /)
! grep -Eq '<script>|<style|style=|https?://' <<< "$page" || fail "the page holds inline code or an outside address"
[[ $(curl -sS -D - -o /dev/null "http://127.0.0.1:$port/spans.js") == *"Content-Security-Policy: default-src 'none'"* ]] ||
  fail "the spans' script is not served with the page's policy"

# The browser needs no options of its own here, nor the script's arguments.
# shellcheck disable=SC2119
start_browser
/usr/bin/python3 "$(dirname "$0")/page-spans.py" "$devtools_port" "http://127.0.0.1:$port/" "$now" ||
  fail "the spans were not drawn as they should be"
running "$service_pid" || fail "korvelind ended"
passed
