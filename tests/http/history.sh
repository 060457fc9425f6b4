#!/usr/bin/env bash
# A long chart over HTTP, served by monitoring's own server with 300000 points kept:
# - 32 answers of /api/history that clients never read leave the server's memory nearly as it was;
# - the history is read page by page, every kept point once and in order, whatever point is asked after;
# - the page in a real browser (headless chromium) fetches a chart of three pages and then follows
#   it point by point while readings go on, holding the newest points, each in its place.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin
history_server=${KORVELIN_HISTORY_SERVER:-${KORVELIN_BUILD_DIR:-$e2e_root/build}/tests/http/korvelin-history-server}

series=300000
readings=305000
port=$(free_port)
"$history_server" "$port" "$series" "$readings" > "$work/server.out" 2> "$work/server.log" &
server_pid=$!
xsession_keep "$server_pid"
ready() { grep -qx ready "$work/server.out"; }
wait_until -t 60 "the history server did not start: $(cat "$work/server.log")" ready

clients=$(dirname "$0")/history-clients.py
/usr/bin/python3 "$clients" held "$port" "$server_pid" || fail "unread answers held the history"
/usr/bin/python3 "$clients" paging "$port" "$series" "$readings" || fail "the history was not read page by page"
running "$server_pid" || fail "the history server ended"

page_port=$(free_port)
"$history_server" "$page_port" 25000 26000 100 > "$work/page-server.out" 2> "$work/page-server.log" &
xsession_keep $!
page_ready() { grep -qx ready "$work/page-server.out"; }
wait_until -t 60 "the second history server did not start: $(cat "$work/page-server.log")" page_ready
# The browser needs no options of its own here, nor the script's arguments.
# shellcheck disable=SC2119
start_browser
/usr/bin/python3 "$(dirname "$0")/page-history.py" "$devtools_port" "http://127.0.0.1:$page_port/" 30 25000 26030 \
  > "$work/page-history" || fail "the page did not follow the history; it held"$'\n'"$(cat "$work/page-history")"
passed
