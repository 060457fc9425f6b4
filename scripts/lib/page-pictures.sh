# shellcheck shell=bash
# shellcheck disable=SC2154 # work, e2e_root and devtools_port are tests/http/lib.sh's
# The page's pictures for the README: korvelind over a generated 400-day history, with a day without
# readings and no thermometer now, its page showing seven days in headless chromium as a phone
# (390x844) and a wide window (1280x800) show it. Source tests/http/lib.sh first, inside a scenario's
# work folder, then call take_page_pictures DOCS_FOLDER.

take_page_pictures() {
  local docs=$1 port run=$work/page name width height
  [[ -d $work/runtime ]] || service_begin
  port=$(free_port)
  http_ini "$run" "$port"
  /usr/bin/python3 "$e2e_root/tests/http/generated_history.py" "$run/KORVELIN.csv" "$(date +%s)"
  : > "$work/no-sensor.scenario"
  start_service "$run" "$work/no-sensor.scenario"
  wait_until "korvelind did not answer on port $port" answers "$port" /
  # shellcheck disable=SC2317 # called by wait_until
  loaded() { get "$port" '/api/history?from=0&to=0' | jq -e '.loading == false' > /dev/null; }
  wait_until -t 20 "korvelind did not read the history" loaded
  # shellcheck disable=SC2119
  start_browser
  while read -r name width height; do
    /usr/bin/python3 "$e2e_root/tests/http/page-picture.py" "$devtools_port" "http://127.0.0.1:$port/#7d" \
      "$width" "$height" "$docs/page-$name.png"
    echo "  docs/page-$name.png"
  done <<< $'phone 390 844\nwide 1280 800'
}
