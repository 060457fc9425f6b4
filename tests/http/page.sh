#!/usr/bin/env bash
# The page in a real browser (headless chromium), served by korvelind: it shows the captions the
# window shows, "нет USB-датчика", "Соединение...", the reading and then the next reading, without
# a reload; a reading gone stale greyed, as "нет данных" with its age, until the next one; it is
# served with its Content-Security-Policy and needs nothing from elsewhere. A reading's time is written
# as the reading files write it, whatever the browser's language.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port"
cat > "$work/page.scenario" <<'SCENARIO'
6  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
6  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
9  report sensor 00 00 18 00 55 aa 00 00 00    # 24.0
11 fail   sensor                               # reads failing from 12: stale at 16
19 report sensor 00 00 19 00 55 aa 00 00 00    # 25.0
SCENARIO
start_service "$run" "$work/page.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /

headers=$(curl -sS -D - -o /dev/null "http://127.0.0.1:$port/")
grep -qix "content-security-policy: default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'self'; img-src 'self'; frame-ancestors 'none'"$'\r' <<< "$headers" ||
  fail "the page is not served with its policy:"$'\n'"$headers"
page=$(get "$port" /)
grep -q '<meta name="viewport"' <<< "$page" || fail "the page has no viewport for a phone"
! grep -Eq '<script>|<style|style=|https?://' <<< "$page" || fail "the page holds inline code or an outside address"

# The browser needs no options of its own here, nor the script's arguments.
# shellcheck disable=SC2119
start_browser
/usr/bin/python3 "$(dirname "$0")/page-captions.py" "$devtools_port" "http://127.0.0.1:$port/" 40 '25.0°C' \
  > "$work/captions" || fail "the browser could not be driven"
# Each caption once, in the window's order; a browser that started late saw fewer of the first ones,
# but always the readings, and never a reload. The stale reading's age is six or seven seconds as
# first shown.
expected=$'нет USB-датчика|same page\nСоединение...|same page\n23.50°C|same page\n24.0°C|same page\n'
expected+=$'нет данных|same page|greyed: последнее показание N с назад\n25.0°C|same page'
captions=$(sed -E 's/показание [67] с/показание N с/' "$work/captions")
[[ $captions == *$'23.50°C|same page\n24.0°C|same page\nнет данных'* && $expected == *"$captions" ]] ||
  fail "the page showed"$'\n'"$captions"$'\n'"instead of"$'\n'"$expected"
running "$service_pid" || fail "korvelind ended"
passed
