#!/usr/bin/env bash
# korvelind serves an address it could not listen on at the start once it can, tried again after
# 1 s, 2 s, 4 s, ...; the reason is one line on stderr however many times it is tried, and serving
# after it is one more:
# - a port another program holds at the start (a Python socket), then lets go of;
# - an address the machine does not have yet: [::1] in a network namespace of the scenario's own
#   whose loopback is down, as before the network is up, then brought up.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin


# http_lines DIRECTORY: the service's lines about its server there.
http_lines() { grep -c ': HTTP ' "$1/service.log" || true; }

port=$(free_port)
held=$work/held
/usr/bin/python3 -c '
import signal, socket, sys
held = socket.socket()
held.bind(("127.0.0.1", int(sys.argv[1])))
held.listen()
print("listening", flush=True)
signal.pause()
' "$port" > "$held" &
holder=$!
xsession_keep "$holder"
wait_until "the port was not taken" grep -q listening "$held"

taken=$work/taken
http_ini "$taken" "$port"
start_service "$taken" "$e2e_root/tests/util/steady.scenario"
wait_until "the taken port was not told" \
  said "$taken" "HTTP 127.0.0.1:$port: cannot listen: Address already in use; retrying"
# Tried again at 1 s and 3 s after the start, and told no more.
sleep 4
[[ $(http_lines "$taken") == 1 ]] || fail "the taken port was told more than once: $(grep HTTP "$taken/service.log")"
kill "$holder"
wait "$holder" 2>/dev/null || true
# The next try is at 7 s after the start, 15 s at the latest on a slow machine.
wait_until -t 15 "the freed port was not served" answers "$port" /metrics
said "$taken" "HTTP 127.0.0.1:$port: serving" || fail "serving was not told: $(cat "$taken/service.log")"
[[ $(http_lines "$taken") == 2 ]] || fail "the server was told more than twice: $(grep HTTP "$taken/service.log")"
running "$service_pid" || fail "korvelind ended"

# A network namespace of the scenario's own, held by a sleeping process; its loopback is down.
unshare --net sleep 600 &
namespace=$!
xsession_keep "$namespace"
in_namespace() { nsenter --target "$namespace" --net "$@"; }
namespace_made() { [[ $(readlink "/proc/$namespace/ns/net") != "$(readlink /proc/self/ns/net)" ]]; }
wait_until "no network namespace was made" namespace_made
late=$work/late
mkdir -m 700 "$work/runtime-late"
write_ini "$late" '[TIMERS]' 'AutoHide=0' '[HTTP]' "Listen=[::1]:$port"
(cd "$late" && RUNTIME_DIRECTORY=$work/runtime-late exec nsenter --target "$namespace" --net \
  "$service" --simulate "$e2e_root/tests/util/steady.scenario" > service.out 2> service.log) &
late_pid=$!
xsession_keep "$late_pid"
wait_until "the missing address was not told" \
  said "$late" "HTTP [::1]:$port: cannot listen: Cannot assign requested address; retrying"
in_namespace ip link set lo up
late_served() { in_namespace curl -sf --max-time 5 -o /dev/null "http://[::1]:$port/metrics"; }
wait_until -t 15 "the address was not served once it was there" late_served
said "$late" "HTTP [::1]:$port: serving" || fail "serving was not told: $(cat "$late/service.log")"
[[ $(http_lines "$late") == 2 ]] || fail "the server was told more than twice: $(grep HTTP "$late/service.log")"
running "$late_pid" || fail "korvelind in the namespace ended"
passed
