# shellcheck shell=bash
# What the HTTP scenarios share beyond the service's and the end-to-end libraries: free loopback
# ports, KORVELIN.ini with [HTTP] and [METRICS], requests made with curl, and a real Prometheus of the
# scenario's own. Every process started here is stopped, however the scenario ends.
# shellcheck source=tests/service/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../service/lib.sh"

# A TCP port no socket uses now on this machine.
free_port() {
  # Below the range the kernel takes outgoing connections' ports from, so that no client's
  # connection can hold the port between this check and the server's bind.
  local port first
  read -r first _ </proc/sys/net/ipv4/ip_local_port_range
  ((first > 21000)) || first=32768
  for _ in {1..50}; do
    port=$((20000 + RANDOM % (first - 20000)))
    ss -Htan "sport = :$port" | grep -q . || { echo "$port"; return 0; }
  done
  fail "no free port found"
}

# http_ini DIRECTORY PORT [LINE...]: a KORVELIN.ini that never hides, listens on the port of
# 127.0.0.1 and has further lines.
http_ini() {
  local dir=$1 port=$2
  shift 2
  write_ini "$dir" '[TIMERS]' 'AutoHide=0' '[HTTP]' "Listen=$port" "$@"
}

# get PORT PATH [curl OPTION...]: the body of a GET on 127.0.0.1, failing on an HTTP error.
get() {
  local port=$1 path=$2
  shift 2
  curl -sS --fail --max-time 5 "$@" "http://127.0.0.1:$port$path"
}
answers() { get "$1" "$2" -o /dev/null 2>/dev/null; }

# metric TEXT NAME: the value of an unlabelled sample in metrics text.
metric() { awk -v name="$2" '$1 == name {print $2}' <<< "$1"; }
# sensor_served PORT: the metrics served on the port tell a sensor present.
sensor_served() { [[ $(metric "$(get "$1" /metrics 2>/dev/null)" korvelin_sensor_present) == 1 ]]; }

# start_prometheus TARGET_PORT...: a Prometheus on a free loopback port (prometheus_port), scraping
# 127.0.0.1:TARGET_PORT of each every second, with its data in the scenario's directory; with
# prometheus_rules naming a rule file, evaluating its rules every second too.
start_prometheus() {
  local dir=$work/prometheus target rules=
  target=$(printf "'127.0.0.1:%s', " "$@")
  target=${target%, }
  mkdir -p "$dir"
  prometheus_port=$(free_port)
  [[ -z ${prometheus_rules:-} ]] || rules="rule_files: ['$prometheus_rules']"
  cat > "$dir/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
$rules
scrape_configs:
  - job_name: korvelin
    static_configs:
      - targets: [$target]
YML
  prometheus --config.file="$dir/prometheus.yml" --storage.tsdb.path="$dir/data" \
    --web.listen-address="127.0.0.1:$prometheus_port" > "$dir/prometheus.log" 2>&1 &
  xsession_keep $!
  wait_until -t 30 "Prometheus did not start: $(tail -n 5 "$dir/prometheus.log")" prometheus_ready
}

prometheus_ready() { curl -sf "http://127.0.0.1:$prometheus_port/-/ready" > /dev/null; }

# prometheus_query QUERY: the JSON answer of Prometheus' instant query.
prometheus_query() {
  curl -sS --fail --max-time 5 "http://127.0.0.1:$prometheus_port/api/v1/query" --data-urlencode "query=$1"
}

# start_browser [OPTION...]: headless chromium with a profile of its own, the options and its
# DevTools on a free loopback port (devtools_port). Its helpers (zygote, renderers) outlive its first process and write to the
# profile: it runs in a process group of its own, and a guard stops the whole group and waits for
# its last process before the scenario's directory is removed.
start_browser() {
  devtools_port=$(free_port)
  setsid chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/chromium" \
    --remote-debugging-address=127.0.0.1 --remote-debugging-port="$devtools_port" "$@" about:blank \
    > "$work/chromium.log" 2>&1 &
  local group=$!
  (
    trap 'stop_group '"$group"'; exit 0' TERM
    while :; do sleep 0.2; done
  ) &
  xsession_keep $!
  wait_until -t 30 "chromium did not start: $(tail -n 5 "$work/chromium.log")" devtools_up
}
devtools_up() { curl -sf "http://127.0.0.1:$devtools_port/json/version" > /dev/null; }

# stop_group GROUP: TERM to every process of the group, KILL to what is left after five seconds.
stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for _ in {1..50}; do
    kill -0 -- "-$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$1" 2>/dev/null || true
  while kill -0 -- "-$1" 2>/dev/null; do sleep 0.1; done
}
