#!/bin/bash
# guest-checks.sh INTEGRATION VIRTUAL-SENSOR HIDLIST KORVELIN KORVELIND
# Runs as root inside the test guest (guest-boot.sh), where uhid makes real HID devices, dummy_hcd
# carries real USB devices (two at once) and systemd-udevd announces them: the hidraw controller's
# tests, the virtual sensor tool's refusals, the real program reading virtual sensors under Xvfb
# (uhid, and USB ones told apart by their manufacturer strings or found by names in Cyrillic under the
# C locale), korvelin-hidlist and its udev rules, the service korvelind following a USB sensor's
# hot-plug, and korvelind instances following the USB ports of two identical sensors.
set -uo pipefail
integration=$1 sensor=$2 hidlist=$3 korvelin=$4 korvelind=$5
work=$(mktemp -d)
failures=0
started=()
trap 'kill "${started[@]}" 2> /dev/null' EXIT

# shellcheck source=tests/kernel/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
section() { echo "== $* (at ${SECONDS} s)"; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# node_of NAME: the hidraw node of the HID device the kernel named NAME (a USB device's name is its
# manufacturer string, a blank and its product string)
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

# node_of_usb PRODUCT-ID: the hidraw node of the USB device with vendor id 5824 and that product id
node_of_usb() {
  local uevent
  uevent=$(grep -lx "HID_ID=0003:000016C0:$(printf %08X "$1")" /sys/class/hidraw/*/device/uevent 2> /dev/null) ||
    return 1
  uevent=${uevent%/device/uevent}
  echo "/dev/${uevent##*/}"
}

# no_gadgets_left: every USB gadget and FunctionFS mount of the tool is gone
no_gadgets_left() {
  [[ -z $(ls /sys/kernel/config/usb_gadget) ]] && ! grep -q functionfs /proc/mounts
}

# plug [--usb] NAME SCENARIO-LINE...: starts a virtual sensor tool on those lines; its pid in $plugged
plug() {
  local mode=()
  if [[ $1 == --usb ]]; then
    mode=(--usb)
    shift
  fi
  local name=$1
  shift
  printf '%s\n' "$@" > "$work/$name.scenario"
  "$sensor" "${mode[@]}" "$work/$name.scenario" > "$work/$name.log" 2>&1 &
  plugged=$!
  started+=("$plugged")
}

# unplug PID NAME [SIGNAL]: stops a sensor tool as a user would and checks that its sensor left
unplug() {
  kill "-${3:-TERM}" "$1"
  local status=0
  wait "$1" || status=$?
  ((status == 0)) || fail "korvelin-virtual-sensor ended with status $status on SIG${3:-TERM}"
  wait_for 10 gone "$2" || fail "\"$2\" still present after its tool ended"
}

# dat_holds FILE CELSIUS: FILE is one current-reading line with that temperature, byte for byte
dat_holds() {
  local celsius=${2//./\\.}
  LC_ALL=C grep -qaxP '\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d, '"$celsius"'\xB0C\r' "$1" && (($(wc -c < "$1") == 31))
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

section "the virtual sensor tool refuses USB sensors to a user who may not make gadgets"
as_nobody "$sensor" --usb > "$work/nobody-usb.log" 2>&1
status=$?
if ((status == 2)) && grep -q 'only root may' "$work/nobody-usb.log" &&
  grep -q 'sudo modprobe -a dummy_hcd libcomposite usb_f_fs' "$work/nobody-usb.log"; then
  ok "refused"
else
  fail "korvelin-virtual-sensor --usb as nobody: status $status, $(cat "$work/nobody-usb.log")"
fi

section "the virtual sensor tool refuses more USB sensors at once than dummy_hcd has controllers"
plug --usb three '0 plug a' '0 plug b' '1 plug c' '2 unplug a'
status=0
wait "$plugged" || status=$?
if ((status == 2)) && grep -q 'the scenario has 3 sensors plugged at once, and dummy_hcd has 2 controllers' "$work/three.log" &&
  grep -q 'modprobe dummy_hcd num=3' "$work/three.log" && no_gadgets_left; then
  ok "refused"
else
  fail "three USB sensors: status $status, $(cat "$work/three.log")"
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
  if dat_holds "$dat" 23.50; then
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
  "  Port: none, not on a USB port of its own (only Port=* matches it)" "  feature report length: 9" \
  "  this user can open it: yes")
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

section "korvelin under the C locale attaches a USB sensor by its names in Cyrillic"
kill -TERM "$program"
wait "$program"
mkdir "$work/cyrillic"
# The filters as a Windows editor saves them, in Windows-1251.
printf '[HID]\r\nProductName=Термометр\r\nVendorName=Корвелин\r\n' | iconv -f UTF-8 -t WINDOWS-1251 \
  > "$work/cyrillic/KORVELIN.ini"
# As a service without LANG, or a desktop started from a bare environment, would run it.
(cd "$work/cyrillic" && LC_ALL=C DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb exec "$korvelin") \
  > "$work/korvelin-cyrillic.log" 2>&1 &
program=$!
started+=("$program")
plug --usb cyrillic '0 plug c vendor="Корвелин" product="Термометр" vid=5824 pid=1509' '0 report c 00 00 17 08 55 AA 00 00 00'
cyrillic=$plugged
dat=$work/cyrillic/KORVELIN.dat
if wait_for 60 test -s "$dat"; then
  line=$(od -An -c "$dat" | tr -s ' ')
  if dat_holds "$dat" 23.50; then ok "KORVELIN.dat:$line"; else fail "KORVELIN.dat holds:$line"; fi
else
  fail "no KORVELIN.dat; korvelin said: $(cat "$work/korvelin-cyrillic.log"); the sensor: $(cat "$work/cyrillic.log")"
fi
unplug "$cyrillic" "Корвелин Термометр"

section "korvelin attaches the USB sensor of the manufacturer its INI names, and not its twin"
kill -TERM "$program"
wait "$program"
mkdir "$work/vendor"
printf '[HID]\r\nVendorName=Korvelin Maker B\r\n' > "$work/vendor/KORVELIN.ini"
(cd "$work/vendor" && DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb exec "$korvelin") > "$work/korvelin-vendor.log" 2>&1 &
program=$!
started+=("$program")
# The twin comes first and stays for more than a reading interval: had the filter let it through,
# korvelin would be watching it, and would go on doing so, when the right one comes.
plug --usb twin-a '0 plug a vendor="Korvelin Maker A" product="Korvelin Guest USB" vid=5824 pid=1506' \
  '0 report a 00 00 1F 04 55 AA 00 00 00'
twin_a=$plugged
wait_for 30 node_of "Korvelin Maker A Korvelin Guest USB" > /dev/null || fail "USB sensor A did not come: $(cat "$work/twin-a.log")"
sleep 4
dat=$work/vendor/KORVELIN.dat
[[ -e $dat ]] && fail "korvelin attached the USB sensor of another manufacturer: $(od -An -c "$dat")"
plug --usb twin-b '0 plug b vendor="Korvelin Maker B" product="Korvelin Guest USB" vid=5824 pid=1506' \
  '0 report b 00 00 17 08 55 AA 00 00 00'
twin_b=$plugged
if wait_for 60 test -s "$dat"; then
  line=$(od -An -c "$dat" | tr -s ' ')
  if dat_holds "$dat" 23.50; then ok "KORVELIN.dat:$line"; else fail "KORVELIN.dat holds:$line"; fi
else
  fail "no KORVELIN.dat; korvelin said: $(cat "$work/korvelin-vendor.log"); the sensors: $(cat "$work/twin-a.log" "$work/twin-b.log")"
fi
unplug "$twin_a" "Korvelin Maker A Korvelin Guest USB" INT
unplug "$twin_b" "Korvelin Maker B Korvelin Guest USB"
if no_gadgets_left; then ok "every gadget removed"; else fail "gadgets left: $(ls /sys/kernel/config/usb_gadget; grep functionfs /proc/mounts)"; fi

section "korvelind reads a USB sensor and follows it out and in again"
mkdir "$work/service"
mkdir -m 700 "$work/service-runtime"
printf '[HID]\r\nProductName=Korvelin Guest Service\r\n[TIMERS]\r\nCounter=1\r\n' > "$work/service/KORVELIN.ini"
(cd "$work/service" && RUNTIME_DIRECTORY=$work/service-runtime exec "$korvelind") 2> "$work/korvelind.log" &
service=$!
started+=("$service")
service_said() { grep -qxF "korvelind: $1" "$work/korvelind.log"; }
plug --usb service '0 plug s vendor="Korvelin Maker" product="Korvelin Guest Service" vid=5824 pid=1510' \
  '0 report s 00 00 17 08 55 AA 00 00 00'
dat=$work/service/KORVELIN.dat
if wait_for 60 test -s "$dat" && dat_holds "$dat" 23.50; then
  ok "KORVELIN.dat:$(od -An -c "$dat" | tr -s ' ')"
else
  fail "no reading of 23.50; korvelind said: $(cat "$work/korvelind.log"); the sensor: $(cat "$work/service.log")"
fi
attached='device attached: ProductName="Korvelin Guest Service" VendorName="Korvelin Maker" ProductID=1510 VendorID=5824'
if service_said "$attached"; then ok "attached, as its log says"; else fail "no attach line: $(cat "$work/korvelind.log")"; fi
unplug "$plugged" "Korvelin Maker Korvelin Guest Service"
if wait_for 10 service_said "device removed"; then ok "told its removal"; else fail "no removal line: $(cat "$work/korvelind.log")"; fi
plug --usb service-again '0 plug s vendor="Korvelin Maker" product="Korvelin Guest Service" vid=5824 pid=1510' \
  '0 report s 00 00 1E 08 55 AA 00 00 00'
if wait_for 60 dat_holds "$dat" 30.50; then
  ok "read again after the replug: $(od -An -c "$dat" | tr -s ' ')"
else
  fail "no reading after the replug; korvelind said: $(cat "$work/korvelind.log")"
fi
(($(grep -cxF "korvelind: $attached" "$work/korvelind.log") == 2)) || fail "not attached twice: $(cat "$work/korvelind.log")"
kill -TERM "$service"
status=0
wait "$service" || status=$?
if ((status == 0)) && service_said stopped; then ok "ended by SIGTERM"; else fail "SIGTERM: status $status, $(cat "$work/korvelind.log")"; fi
unplug "$plugged" "Korvelin Maker Korvelin Guest Service"

section "two korvelind follow the ports of two identical USB sensors, a third the one reported later"
# port_of_udc CONTROLLER: the USB port the host sees a gadget on that dummy_hcd controller in
port_of_udc() {
  local bus
  bus=$(cd "/sys/devices/platform/dummy_hcd.${1#dummy_udc.}" && echo usb*)
  echo "${bus#usb}-1"
}
# node_in_port PORT: the hidraw node of the HID device on that USB port's own interface
node_in_port() {
  local hidraw device
  for hidraw in /sys/class/hidraw/*; do
    device=$(readlink -f "$hidraw/device")
    if [[ ${device%/*/*} == */"$1" ]]; then
      echo "/dev/${hidraw##*/}"
      return 0
    fi
  done
  return 1
}
# plug_twin NAME WHOLE-DEGREES-HEX: a sensor alike in every string and id to the other, but its reading
plug_twin() {
  plug --usb "$1" '0 plug t vendor="Korvelin Maker" product="Korvelin Guest Twin" vid=5824 pid=1511' \
    "0 report t 00 00 $2 08 55 AA 00 00 00"
  wait_for 30 grep -q "on dummy_udc.$3\$" "$work/$1.log" || fail "$1 is not on dummy_udc.$3: $(cat "$work/$1.log")"
}
# reads FOLDER CELSIUS: the korvelind in FOLDER reads that, now or soon
# shellcheck disable=SC2317 # called by wait_for
reading() { [[ -s $work/$1/KORVELIN.dat ]] && dat_holds "$work/$1/KORVELIN.dat" "$2"; }
reads() { wait_for 60 reading "$@"; }
twins_said() { cat "$work"/korvelind-{port0,port1,any}.log; }
attaches() { grep -c '^korvelind: device attached: ' "$work/korvelind-$1.log"; }
# in_ports CELSIUS0 CELSIUS1 ATTACHES: once the third has taken the twin reported later and more than
# an interval has passed, each of the two still reads the twin in its port, having attached no other
in_ports() {
  sleep 5
  reading port0 "$1" && reading port1 "$2" && (($(attaches port0) == $3 && $(attaches port1) == $3))
}
port0=$(port_of_udc dummy_udc.0) port1=$(port_of_udc dummy_udc.1)
twins=()
for name in port0 port1 any; do
  mkdir -m 700 "$work/$name" "$work/$name-runtime"
  port=
  [[ $name == any ]] || port="Port=${!name}"$'\r\n'
  printf '[HID]\r\nProductName=Korvelin Guest Twin\r\n%s' "$port" > "$work/$name/KORVELIN.ini"
  (cd "$work/$name" && RUNTIME_DIRECTORY=$work/$name-runtime exec "$korvelind") 2> "$work/korvelind-$name.log" &
  started+=($!)
  twins+=($!)
done
plug_twin twin-a 17 0 # 23.50 in port0
twin_a=$plugged
reads any 23.50 || fail "the third korvelind does not read the first twin: $(twins_said)"
plug_twin twin-b 1E 1 # 30.50 in port1
twin_b=$plugged
if reads any 30.50; then ok "the third reads the twin reported later"; else fail "the third: $(twins_said)"; fi
if reads port1 30.50 && in_ports 23.50 30.50 1; then
  ok "each reads the twin in its port ($port0, $port1)"
else
  fail "the twins in their ports not read: $(twins_said)"
fi
"$hidlist" > "$work/hidlist-twins.log"
if grep -qx "  Port=$port0" "$work/hidlist-twins.log" && grep -qx "  Port=$port1" "$work/hidlist-twins.log"; then
  ok "korvelin-hidlist shows both ports"
else
  fail "the lister's list:"$'\n'"$(cat "$work/hidlist-twins.log")"
fi
node0=$(node_in_port "$port0") node1=$(node_in_port "$port1")
number=$(sed -n "s|^\([0-9]*\): $node0\$|\1|p" "$work/hidlist-twins.log")
"$hidlist" --udev-rule "$number" --port > /run/udev/rules.d/71-korvelin-port.rules
udevadm control --reload-rules
udevadm trigger --action=change --settle "$node0"
udevadm trigger --action=change --settle "$node1"
tagged_node() { udevadm info --query=property --name="$1" | grep -q '^CURRENT_TAGS=.*:uaccess:'; }
if tagged_node "$node0" && ! tagged_node "$node1"; then
  ok "the port's rule opens the twin in $port0 only"
else
  fail "the port's rule for $node0 (the other $node1):"$'\n'"$(cat /run/udev/rules.d/71-korvelin-port.rules)"
fi
rm /run/udev/rules.d/71-korvelin-port.rules
udevadm control --reload-rules
kill -TERM "$twin_a" "$twin_b"
wait "$twin_a" "$twin_b"
wait_for 10 gone "Korvelin Maker Korvelin Guest Twin" || fail "the twins did not leave"
plug_twin twin-b-swapped 1E 0 # now 30.50 in port0
twin_b=$plugged
plug_twin twin-a-swapped 17 1 # and 23.50 in port1
twin_a=$plugged
if reads any 23.50; then ok "the third reads the twin reported later again"; else fail "the third after the swap: $(twins_said)"; fi
if reads port1 23.50 && in_ports 30.50 23.50 2; then
  ok "swapped, each follows its port"
else
  fail "after the swap: $(twins_said)"
fi
kill -TERM "${twins[@]}" "$twin_a" "$twin_b"
wait "${twins[@]}" "$twin_a" "$twin_b"
wait_for 10 no_gadgets_left || fail "the twins' gadgets were left behind"

section "korvelind as a user who may not open its sensor says so once for each plug, with the reason"
refused_dir=$(mktemp -d)
chown nobody:nogroup "$refused_dir"
install -d -o nobody -g nogroup -m 700 "$refused_dir/runtime"
printf '[HID]\r\nProductName=Korvelin Guest Refused\r\n' > "$refused_dir/KORVELIN.ini"
(cd "$refused_dir" && RUNTIME_DIRECTORY=$refused_dir/runtime exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$korvelind") 2> "$work/korvelind-refused.log" &
service=$!
started+=("$service")
# refusals: how many times korvelind said it may not open the sensor's node now
refusals() {
  grep -cxF "korvelind: cannot open $(node_of "Korvelin Guest Refused") (ProductName=\"Korvelin Guest Refused\" VendorName=\"\" ProductID=1503 VendorID=5824): Permission denied" \
    "$work/korvelind-refused.log"
}
refused_told() { (($(refusals) == $1)); }
plug refused '0 plug r product="Korvelin Guest Refused" vid=5824 pid=1503'
refused=$plugged
if wait_for 30 refused_told 1; then ok "told: $(grep 'cannot open' "$work/korvelind-refused.log")"; else fail "no refusal told once; korvelind said: $(cat "$work/korvelind-refused.log")"; fi
# Each udev event is a new look at every node.
node=$(node_of "Korvelin Guest Refused")
udevadm trigger --action=change --settle "$node"
udevadm trigger --action=change --settle "$node"
sleep 2
if refused_told 1; then ok "not told again at the next looks"; else fail "told $(refusals) times: $(cat "$work/korvelind-refused.log")"; fi
unplug "$refused" "Korvelin Guest Refused"
plug refused-again '0 plug r product="Korvelin Guest Refused" vid=5824 pid=1503'
refused=$plugged
if wait_for 30 refused_told 2; then ok "told again for the replugged sensor"; else fail "the replug told $(refusals) times in all: $(cat "$work/korvelind-refused.log")"; fi
unplug "$refused" "Korvelin Guest Refused"
kill -TERM "$service"
wait "$service"

section "korvelin-hidlist prints a safe rule for a USB device whose product string holds a line feed"
plug --usb newline '0 plug n vendor="Корвелин Maker" product="Korvelin Guest LF\nSUBSYSTEM=="block", MODE="0666"" vid=5824 pid=1507'
newline=$plugged
if wait_for 30 node_of_usb 1507 > /dev/null; then
  node=$(node_of_usb 1507)
  "$hidlist" > "$work/hidlist.log"
  number=$(sed -n "s|^\([0-9]*\): $node\$|\1|p" "$work/hidlist.log")
  if grep -qx '  VendorName=Корвелин Maker' "$work/hidlist.log"; then
    ok "listed with its manufacturer string"
  else
    fail "the lister's list:"$'\n'"$(cat "$work/hidlist.log")"
  fi
  status=0
  rule=$("$hidlist" --udev-rule "$number" 2>&1) || status=$?
  # Refusing is safe too. Otherwise one line is live, and it holds no text of the device's.
  live=$(grep -v -e '^#' -e '^$' <<< "$rule")
  if ((status == 2)) || [[ $status == 0 && $live == 'SUBSYSTEM=="hidraw", KERNELS=="*:16C0:05E3.*"'* && $live != *block* &&
    $(wc -l <<< "$live") == 1 ]]; then
    ok "no line of the product string is live (status $status)"
  else
    fail "korvelin-hidlist --udev-rule $number (status $status) for $node:"$'\n'"$rule"
  fi
else
  fail "the USB sensor with a line feed did not come: $(cat "$work/newline.log")"
fi
kill -TERM "$newline"
wait "$newline"
wait_for 10 no_gadgets_left || fail "the gadget with a line feed was left behind"

section "the gadget of a USB sensor tool killed outright is taken back by the next one"
plug --usb killed '0 plug k vendor="Korvelin Maker" product="Korvelin Guest Killed" vid=5824 pid=1506'
killed=$plugged
wait_for 30 node_of "Korvelin Maker Korvelin Guest Killed" > /dev/null || fail "the sensor to kill did not come: $(cat "$work/killed.log")"
kill -KILL "$killed"
wait "$killed" || true
no_gadgets_left && fail "the killed tool left no gadget behind: nothing to take back"
plug --usb after '0 plug a vendor="Korvelin Maker" product="Korvelin Guest After" vid=5824 pid=1506'
after=$plugged
if wait_for 30 node_of "Korvelin Maker Korvelin Guest After" > /dev/null; then ok "the next sensor came"; else fail "the next sensor did not come: $(cat "$work/after.log")"; fi
if wait_for 10 gone "Korvelin Maker Korvelin Guest Killed"; then ok "the killed tool's sensor left"; else fail "the killed tool's sensor is still there"; fi
grep -q 'took back the USB gadget' "$work/after.log" && ok "said so: $(grep 'took back' "$work/after.log")"
unplug "$after" "Korvelin Maker Korvelin Guest After"
if no_gadgets_left; then ok "no gadget left"; else fail "gadgets left: $(ls /sys/kernel/config/usb_gadget; grep functionfs /proc/mounts)"; fi

section "korvelin answers while its USB sensor hangs past the USB timeout"
kill -TERM "$program"
wait "$program"
mkdir "$work/hang"
printf '[HID]\r\nProductName=Korvelin Guest Hung\r\n' > "$work/hang/KORVELIN.ini"
DISPLAY=:$(cat "$work/display")
export DISPLAY
(cd "$work/hang" && QT_QPA_PLATFORM=xcb exec "$korvelin") > "$work/korvelin-hang.log" 2>&1 &
program=$!
started+=("$program")
# The sensor answers, then holds every request past USB's 5-s control timeout, so that each read
# fails as a real one that stopped answering; it answers again at 20 s and hangs for good at 26 s.
plug --usb hung '0 plug t vendor="Korvelin Maker" product="Korvelin Guest Hung" vid=5824 pid=1508' \
  '0 report t 00 00 17 08 55 AA 00 00 00' '5 hang t 3600' '20 report t 00 00 1E 00 55 AA 00 00 00' '26 hang t 3600'
hung=$plugged
hung_since=$SECONDS
dat=$work/hang/KORVELIN.dat
window=$(xdotool search --sync --onlyvisible --pid "$program" --name '^Korvelin$' | head -n1)
picture() { import -window "$window" -depth 8 rgb:- 2> /dev/null | md5sum; }
until_second() { sleep $(($1 - SECONDS > 0 ? $1 - SECONDS : 0)); }
until_second $((hung_since + 9)) # a read has hung for a few seconds
before=$(picture)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20)) click --repeat 2 --delay 80 1
# shellcheck disable=SC2317 # called by wait_for
changed() { [[ $(picture) != "$before" ]]; }
if wait_for 1 changed; then ok "the view switch repaints while a read hangs"; else fail "no repaint within a second while a read hangs"; fi
if wait_for 20 grep -qsa '30\.0' "$dat"; then
  ok "the next reading after the hang: $(od -An -c "$dat" | tr -s ' ')"
else
  fail "no reading after the sensor answered again; KORVELIN.dat:$(od -An -c "$dat" 2> /dev/null | tr -s ' ')"
fi
# It carries the close request to the window; it takes requests in once it runs its startup command.
openbox --sm-disable --startup "touch $work/openbox.started" > "$work/openbox.log" 2>&1 &
started+=($!)
wait_for 10 test -e "$work/openbox.started"
until_second $((hung_since + 30)) # hung for good now
xdotool windowactivate "$window" 2> /dev/null
sleep 1
asked=$(date +%s%N)
xdotool key alt+F4
# shellcheck disable=SC2317 # called by wait_for
ended() { # gone, or a zombie not yet reaped
  local state
  state=$(ps -o stat= -p "$program" | tr -d ' ')
  [[ -z $state || $state == Z* ]]
}
if wait_for 8 ended; then
  took=$((($(date +%s%N) - asked) / 1000000))
  # A window stuck behind the read would take until USB's 5-s timeout; the emulated guest itself
  # takes most of a second to carry the key to the window and end the program, and two and a half
  # on a host busy with other guests.
  if ((took <= 4000)); then ok "closed ${took} ms after the close request"; else fail "closed only ${took} ms after the close request"; fi
else
  fail "korvelin did not close while its sensor hangs"
  kill -KILL "$program"
fi
wait "$program"
unplug "$hung" "Korvelin Maker Korvelin Guest Hung"
if no_gadgets_left; then ok "the hung gadget removed"; else fail "gadgets left: $(ls /sys/kernel/config/usb_gadget)"; fi

echo "== $failures failure(s) in ${SECONDS} s"
((failures == 0)) && exit 0
for log in "$work"/*.log; do
  echo "--- ${log##*/}"
  cat "$log"
done
exit 1
