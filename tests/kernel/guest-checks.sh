#!/bin/bash
# guest-checks.sh INTEGRATION VIRTUAL-SENSOR HIDLIST KORVELIN
# Runs as root inside the test guest (guest-boot.sh), where uhid makes real HID devices and
# systemd-udevd announces them: the hidraw controller's tests, the virtual sensor tool's refusals,
# the real program reading a virtual sensor under Xvfb, korvelin-hidlist and its udev rule.
set -uo pipefail
integration=$1 sensor=$2 hidlist=$3 korvelin=$4
work=$(mktemp -d)
failures=0
started=()
trap 'kill "${started[@]}" 2> /dev/null' EXIT

fail() {
	echo "FAIL: $*"
	failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
section() { echo "== $* (at ${SECONDS} s)"; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# wait_for SECONDS COMMAND...: until COMMAND succeeds
wait_for() {
	local until=$((SECONDS + $1))
	shift
	until "$@"; do
		((SECONDS < until)) || return 1
		sleep 0.2
	done
}

# node_of PRODUCT: the hidraw node of the HID device the kernel named PRODUCT
node_of() {
	local uevent
	for uevent in /sys/class/hidraw/*/device/uevent; do
		if grep -qxF "HID_NAME=$1" "$uevent" 2> /dev/null; then
			uevent=${uevent%/device/uevent}
			echo "/dev/${uevent##*/}"
			return 0
		fi
	done
	return 1
}
gone() { ! node_of "$1" > /dev/null; }

# plug NAME SCENARIO-LINE...: starts a virtual sensor tool on those lines; its pid in $plugged
plug() {
	local name=$1
	shift
	printf '%s\n' "$@" > "$work/$name.scenario"
	"$sensor" "$work/$name.scenario" > "$work/$name.log" 2>&1 &
	plugged=$!
	started+=("$plugged")
}

# unplug PID PRODUCT: stops a sensor tool as a user would and checks that its sensor left
unplug() {
	kill -TERM "$1"
	local status=0
	wait "$1" || status=$?
	((status == 0)) || fail "korvelin-virtual-sensor ended with status $status on SIGTERM"
	wait_for 10 gone "$2" || fail "\"$2\" still present after its tool ended"
}

# hidlist_block PRODUCT [USER-COMMAND]: the lister's block for PRODUCT
hidlist_block() {
	"${@:2}" "$hidlist" | awk -v RS= -v product="  ProductName=$1" 'index($0, product "\n") { print; exit }'
}

section "hidraw controller"
# Sensors with product id 1504 (05E0) are every user's: the controller's tests need one that udev
# opens only after the kernel has made it.
mkdir -p /run/udev/rules.d
echo 'SUBSYSTEM=="hidraw", KERNELS=="*:16C0:05E0.*", MODE="0666"' > /run/udev/rules.d/60-korvelin-test.rules
udevadm control --reload-rules
timeout 240 "$integration" || fail "hidraw controller"

section "the virtual sensor tool refuses a user without /dev/uhid"
as_nobody "$sensor" > "$work/nobody.log" 2>&1
status=$?
if ((status == 2)) && grep -q 'cannot open /dev/uhid: Permission denied' "$work/nobody.log"; then
	ok "refused"
else
	fail "korvelin-virtual-sensor as nobody: status $status, $(cat "$work/nobody.log")"
fi

section "the virtual sensor tool refuses a vendor text"
plug vendor '0 plug s1 vendor="Acme" product="Korvelin Test Vendor"'
status=0
wait "$plugged" || status=$?
if ((status == 2)) && grep -q 'line 1: vendor="Acme": a uhid device has no manufacturer string' "$work/vendor.log" &&
	gone "Korvelin Test Vendor"; then
	ok "refused"
else
	fail "vendor text: status $status, $(cat "$work/vendor.log")"
fi

section "korvelin reads a virtual sensor"
mkdir "$work/korvelin"
printf '[HID]\r\nProductName=Korvelin Guest Thermo\r\n' > "$work/korvelin/KORVELIN.ini"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
started+=($!)
wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
(cd "$work/korvelin" && DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb exec "$korvelin") > "$work/korvelin.log" 2>&1 &
program=$!
started+=("$program")
plug thermo '0 plug t product="Korvelin Guest Thermo" vid=5824 pid=1503' '0 report t 00 00 17 08 55 AA 00 00 00'
thermo=$plugged
dat=$work/korvelin/KORVELIN.dat
if wait_for 90 test -s "$dat"; then
	line=$(od -An -c "$dat" | tr -s ' ')
	if LC_ALL=C grep -qaxP '\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d, 23\.50\xB0C\r' "$dat" && (($(wc -c < "$dat") == 31)); then
		ok "KORVELIN.dat:$line"
	else
		fail "KORVELIN.dat holds:$line"
	fi
	# The line carries the time of the reading before the one that wrote it, one interval earlier.
	stamp=$(LC_ALL=C cut -c1-20 "$dat" | sed -E 's/(..)\.(..)\.(....), (.*)/\3-\2-\1 \4/')
	lag=$(($(stat -c %Y "$dat") - $(date -d "$stamp" +%s)))
	if ((lag >= 1 && lag <= 10)); then ok "stamped $lag s before it was written"; else fail "stamped $lag s before it was written"; fi
else
	fail "no KORVELIN.dat; korvelin said: $(cat "$work/korvelin.log")"
fi

section "korvelin-hidlist shows the sensor"
node=$(node_of "Korvelin Guest Thermo")
block=$(hidlist_block "Korvelin Guest Thermo")
expected=$(printf '%s\n' "  ProductName=Korvelin Guest Thermo" "  VendorName=" "  ProductID=1503" "  VendorID=5824" \
	"  feature report length: 9" "  this user can open it: yes")
number=${block%%:*}
if [[ $(head -n1 <<< "$block") == "$number: $node" && $(tail -n +2 <<< "$block") == "$expected" ]]; then
	ok "listed as number $number"
else
	fail "the lister's block for the sensor ($node):"$'\n'"$block"
fi
block=$(hidlist_block "Korvelin Guest Thermo" as_nobody)
if grep -qx "  this user can open it: no ($(basename "$hidlist") --udev-rule $number prints a udev rule that allows it)" <<< "$block"; then
	ok "marked as closed to nobody"
else
	fail "the lister as nobody:"$'\n'"$block"
fi

section "the udev rule it prints matches the sensor"
tagged() { udevadm info --query=property --name="$node" | grep -q '^CURRENT_TAGS=.*:uaccess:'; }
tagged && fail "the sensor carries the uaccess tag before any rule gives it"
mkdir -p /run/udev/rules.d
"$hidlist" --udev-rule "$number" > /run/udev/rules.d/70-korvelin.rules
udevadm control --reload-rules
udevadm trigger --action=change --settle "$node"
if tagged; then ok "uaccess tag"; else fail "the rule did not match:"$'\n'"$(cat /run/udev/rules.d/70-korvelin.rules)"; fi

section "korvelin goes on without the sensor and writes nothing more"
unplug "$thermo" "Korvelin Guest Thermo"
before=$(stat -c '%Y.%y %s' "$dat" 2> /dev/null)
sleep 6 # three reading intervals
if kill -0 "$program" 2> /dev/null; then ok "still running"; else fail "korvelin ended: $(cat "$work/korvelin.log")"; fi
if [[ $(stat -c '%Y.%y %s' "$dat" 2> /dev/null) == "$before" ]]; then ok "KORVELIN.dat untouched"; else fail "KORVELIN.dat changed after the sensor left"; fi

echo "== $failures failure(s) in ${SECONDS} s"
((failures == 0)) && exit 0
for log in "$work"/*.log; do
	echo "--- ${log##*/}"
	cat "$log"
done
exit 1
