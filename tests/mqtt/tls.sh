#!/usr/bin/env bash
# A broker with TLS listeners, their certificates from a test CA that openssl makes here:
# - with CAFile naming that CA, the readings arrive over TLS from a broker whose certificate was
#   issued for 127.0.0.1, the INI's Host;
# - with another CA's file the certificate is not trusted, and with a certificate issued for another
#   name the host name does not match: nothing is sent, the reason is said once though the program
#   tries again, and it goes on reading.
# The recording subscriber listens on the broker's plain listener.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
pki=$work/pki
mkdir -p "$pki"
# ca NAME: a self-signed CA. cert NAME SUBJECT-ALT-NAME: a server certificate signed by the CA "ca".
ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korvelin test $1" \
    -keyout "$pki/$1.key" -out "$pki/$1.pem" 2>/dev/null || fail "openssl made no CA $1"
}
cert() {
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout "$pki/$1.key" -out "$pki/$1.csr" 2>/dev/null ||
    fail "openssl made no certificate request $1"
  openssl x509 -req -in "$pki/$1.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial -days 2 \
    -extfile <(echo "subjectAltName=$2") -out "$pki/$1.pem" 2>/dev/null || fail "openssl made no certificate $1"
}
ca ca
ca other-ca
cert loopback IP:127.0.0.1
cert elsewhere DNS:broker.korvelin.test
start_broker tls "allow_anonymous true" \
  "listener PORT2 127.0.0.1" "cafile $pki/ca.pem" "certfile $pki/loopback.pem" "keyfile $pki/loopback.key" \
  "listener PORT3 127.0.0.1" "cafile $pki/ca.pem" "certfile $pki/elsewhere.pem" "keyfile $pki/elsewhere.key"
subscribe "$work/seen"

trusted=$work/trusted untrusted=$work/untrusted misnamed=$work/misnamed
# The trusted one names no port: with a CA file the default is 8883, which this broker cannot use;
# its Port says where the test's listener is.
mqtt_ini "$trusted" "CAFile=$pki/ca.pem" "Port=$broker_port2"
mqtt_ini "$untrusted" "CAFile=$pki/other-ca.pem" "Port=$broker_port2" 'Topic=korvelin/untrusted'
mqtt_ini "$misnamed" "CAFile=$pki/ca.pem" "Port=$broker_port3" 'Topic=korvelin/misnamed'
for name in trusted untrusted misnamed; do
  start_own_demo "$name" "$work/$name"
done

wait_until "the readings over TLS did not arrive" received "$work/seen" "$topic/state"
# Tried again after 1 s and 2 s: three attempts within about 3 s, however slowly the machine starts
# the demos.
misnamed_attempts() { grep -c "New connection from .* on port $broker_port3" "$(broker_log tls)"; }
tried_thrice() { (($(misnamed_attempts) >= 3)); }
wait_until -t 30 "the misnamed broker was not tried three times: no retries with back-off" tried_thrice
mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t 'korvelin/untrusted/#' -t 'korvelin/misnamed/#' -W 2 > "$work/refused" 2>/dev/null || true
[[ ! -s $work/refused ]] || fail "a client that should not have trusted the broker published: $(cat "$work/refused")"
[[ $(lines_with "$untrusted" 'certificate verify failed') == 1 ]] ||
  fail "the untrusted certificate was not reported once: $(cat "$untrusted/demo.log")"
[[ $(lines_with "$misnamed" 'host name verification failed') == 1 ]] ||
  fail "the certificate for another name was not reported once: $(cat "$misnamed/demo.log")"
[[ $(lines_with "$trusted" 'korvelin: MQTT') == 0 ]] || fail "the trusted broker was refused: $(cat "$trusted/demo.log")"
for name in untrusted misnamed; do
  [[ -s $work/$name/KORVELIN.dat ]] || fail "the $name demo stopped reading"
done

passed
