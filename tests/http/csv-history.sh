#!/usr/bin/env bash
# The history file as korvelind's /api/history?from=&to= serves it, over curl: what an earlier run
# wrote in KORVELIN.csv (a damaged line among its lines) comes first, at the instants its stamps
# were, and this run's readings follow, each once, although the run appends them to the same file;
# after a restart the lines the first run wrote are served from the file. /api/history without a
# span keeps its answer; a span that is no number is refused.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' 'Counter=1' '[HTTP]' "Listen=$port"
# An hour of an earlier run, a line a minute, ending ten minutes ago; one line a text editor cut.
first=$(( $(date +%s) / 60 * 60 - 70 * 60 ))
for ((i = 0; i < 60; i++)); do
  stamp=$(TZ=UTC0 date -d "@$((first + 60 * i))" '+%d.%m.%Y, %H:%M:%S')
  printf '%s, %d.%02d\r\n' "$stamp" $((20 + i % 5)) $((i % 4 * 25))
  ((i == 30)) && printf '%s, 2\r\n' "$stamp"
done > "$run/KORVELIN.csv"
cat > "$work/readings.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3  report sensor 00 00 18 00 55 aa 00 00 00    # 24.0
6  report sensor 00 00 16 00 55 aa 00 00 00    # 22.0
SCENARIO
program_env=(TZ=UTC0)

span() { get "$port" "/api/history?from=$1"; }
# The answer's points: the earlier run's 60 first, at their times and values, then this run's,
# every time after the one before.
check_span() {
  local answer=$1 least_run=$2
  jq -e --argjson first "$first" --argjson least "$least_run" '
    .loading == false and .skipped == 1 and .bucket == 0 and .from == 0 and
    ([.points[:60][] | .[0]] == [range(60) | $first + 60 * .]) and
    (.points | length) >= 60 + $least and
    ([.points[] | .[0]] as $t | [range(1; $t | length) | $t[.] > $t[. - 1]] | all) and
    ([.points[60:][] | .[1]] | all(. == 23.5 or . == 24 or . == 22))' <<< "$answer" > /dev/null
}
values_ok() {
  jq -e '[.points[:60][] | .[1]] == [range(60) | 20 + . % 5 + [0, 0.2, 0.5, 0.7][. % 4]]' <<< "$1" > /dev/null
}

start_service "$run" "$work/readings.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /api/reading
loaded() { span 0 | jq -e '.loading == false' > /dev/null; }
wait_until -t 20 "the history file was not read" loaded
all_readings() { span "$((first + 3600))" | jq -e '[.points[] | .[1]] | index(24) and index(22)' > /dev/null; }
wait_until -t 20 "this run's readings were not served" all_readings
answer=$(span 0)
check_span "$answer" 3 || fail "the span of both runs: $answer"
values_ok "$answer" || fail "the earlier run's readings: $answer"
[[ $(grep -c . "$run/KORVELIN.csv") -gt 61 ]] || fail "this run wrote no history lines"
jq -e 'has("oldest") and has("last") and has("more") and (.points | length) <= 5' \
  <<< "$(get "$port" /api/history)" > /dev/null || fail "/api/history without a span changed: $(get "$port" /api/history)"
[[ $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/history?from=yesterday") == 400 ]] ||
  fail "a span that is no number was answered"

kill -TERM "$service_pid"
ended_with 10 "$service_pid"
start_service "$run" "$work/readings.scenario"
wait_until "korvelind did not answer again on port $port" answers "$port" /api/reading
wait_until -t 20 "the history file was not read again" loaded
# The first run's readings come back from the file, two a minute at most: the minute's highest and
# lowest, stamped with the time of the reading before each.
from_file() {
  span 0 | jq -e '.points[60:] as $run | ([$run[] | .[1]] | index(24) and index(22)) and
    ($run | map(select(.[1] == 24 or .[1] == 22)) | length) == 2' > /dev/null
}
wait_until -t 20 "the first run's readings were not served from the file: $(span 0)" from_file
check_span "$(span 0)" 2 || fail "the span after a restart: $(span 0)"
passed
