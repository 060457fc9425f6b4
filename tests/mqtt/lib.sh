# shellcheck shell=bash
# What the MQTT scenarios share beyond the end-to-end library: mosquitto brokers of the scenario's own
# on free loopback ports, subscribers that record what they receive, and readers of those records.
# Every broker and subscriber is stopped with the X session, however the scenario ends.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

broker_log() { echo "$work/broker-$1/mosquitto.log"; }

# start_broker NAME [CONFIG LINE...]: mosquitto with its own config and no persistence, its first
# listener on a free loopback port (broker_port; kept when the same broker is started again). Further
# listeners come with the config lines, their ports written there as PORT2 and PORT3: more free ports
# (broker_port2, broker_port3). The process id is left in broker_pid.
start_broker() {
  local name=$1
  shift
  local dir=$work/broker-$name
  mkdir -p "$dir"
  for _ in {1..20}; do
    local port=${broker_port:-$((20000 + RANDOM % 20000))} port2=$((40000 + RANDOM % 10000))
    local port3=$((50000 + RANDOM % 10000))
    {
      echo "persistence false"
      # Started as root, mosquitto would become the user "mosquitto", who may not write here.
      echo "user $(id -un)"
      echo "log_dest file $dir/mosquitto.log"
      echo "log_type all"
      echo "listener $port 127.0.0.1"
      local line
      for line in "$@"; do
        line=${line//PORT2/$port2}
        echo "${line//PORT3/$port3}"
      done
    } > "$dir/mosquitto.conf"
    : > "$dir/mosquitto.log"
    mosquitto -c "$dir/mosquitto.conf" 2>>"$dir/mosquitto.err" &
    broker_pid=$!
    xsession_keep "$broker_pid"
    xsession_wait_for 5 broker_settled "$dir" "$broker_pid" || true
    if grep -q ' running$' "$dir/mosquitto.log" && running "$broker_pid"; then
      # The ports of further listeners are for the tests that configured them.
      # shellcheck disable=SC2034
      broker_port=$port broker_port2=$port2 broker_port3=$port3
      return 0
    fi
    kill "$broker_pid" 2>/dev/null || true
    # A port that was just free may be taken again meanwhile; a restart keeps its port and waits.
    [[ -n ${broker_port:-} ]] && sleep 0.5
  done
  fail "the broker $name did not start: $(cat "$dir/mosquitto.err")"
}

broker_settled() { grep -q ' running$' "$1/mosquitto.log" || ! running "$2"; }

# stop_broker [SIGNAL]: ends the broker (TERM unless told), or with STOP freezes it as it is. A frozen
# broker would not end when the session stops it: a guard stopped just before it lets it go on first.
stop_broker() {
  local signal=${1:-TERM}
  kill -"$signal" "$broker_pid" 2>/dev/null || true
  if [[ $signal == STOP ]]; then
    (
      trap 'kill -CONT '"$broker_pid"' 2>/dev/null; exit 0' TERM
      while :; do sleep 1; done
    ) &
    xsession_keep $!
  else
    wait "$broker_pid" 2>/dev/null || true
  fi
}

# subscribe FILE [mosquitto_sub OPTION...]: records every message under the scenario's topics as
# "TOPIC PAYLOAD" lines, retained ones included, from now until the scenario ends.
subscribe() {
  local file=$1
  shift
  : > "$file"
  mosquitto_sub -h 127.0.0.1 -p "$broker_port" -v -t "$topic/#" -t 'homeassistant/#' "$@" > "$file" 2>/dev/null &
  xsession_keep $!
}

# start_open_broker FILE: the broker "plain", which takes anyone, and a subscriber recording into
# FILE from then on (subscribe).
start_open_broker() {
  start_broker plain "allow_anonymous true"
  subscribe "$1"
}

# The retained message of a topic, or nothing after two seconds.
retained() {
  local what=$1
  shift
  mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t "$what" -C 1 -W 2 "$@" 2>/dev/null || true
}

topic=korvelin/test

# Payloads of one topic, in the order received.
payloads() { sed -n "s|^$2 ||p" "$1"; }
received() { [[ -n $(payloads "$1" "$2") ]]; }
last_payload_is() { [[ $(payloads "$1" "$2" | tail -n 1) == "$3" ]]; }
state_count() { payloads "$1" "$topic/state" | wc -l; }
state_count_above() { (($(state_count "$1") > $2)); }

# mqtt_ini DIRECTORY KEY=VALUE...: KORVELIN.ini for a demo that never hides and publishes to the
# scenario's broker under its topic, with further [MQTT] keys or other values of those.
mqtt_ini() {
  local dir=$1
  shift
  local keys=() key
  for key in Host=127.0.0.1 "Port=$broker_port" "Topic=$topic"; do
    [[ " ${*%%=*} " == *" ${key%%=*} "* ]] || keys+=("$key")
  done
  write_ini "$dir" '[TIMERS]' 'AutoHide=0' '[MQTT]' "${keys[@]}" "$@"
}

# start_own_demo NAME DIRECTORY [SCENARIO]: another demo beside the first, with an instance mark
# place of its own; its process id is left in demo_pid.
start_own_demo() {
  mkdir -m 700 "$work/instance-$1"
  KORVELIN_DEMO_INSTANCE_DIR=$work/instance-$1 start_demo "${@:2}"
}

# The number of lines of a demo's output that hold the text.
lines_with() { grep -c -- "$2" "$1/demo.log" || true; }
