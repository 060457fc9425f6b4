#!/bin/bash
# guest-check.sh: runs as root in the booted machine (guest-check.service, after multi-user.target),
# in the phase that the kernel's command line names (korvelin.phase=). Every line goes to the
# virtio port korvelin.check, which boot.sh shows; the last is "status N", N the failures.
#   first-boot: a USB gadget thermometer, then the README's service steps as an administrator types
#     them, and the service as systemd runs it: its files, node, user, capabilities, journal, the
#     reading in /metrics, in the metrics file and at the machine's MQTT broker, a second one started
#     by hand, the exposure systemd-analyze finds, and its stop, which the broker is told; then
#     korvelind@fridge beside it, in its own folder and with its own lock.
#   reboot: the service enabled at boot with no sensor there; a sensor plugged in afterwards is read
#     within 10 s.
#   early-plug: a sensor plugged in while the machine boots (early-sensor.service) is read.
#   power-cut: the service writes every reading (the settings of /usr/local/share/korvelin-test/
#     power-cut.ini, given in the first such boot); once a history line of this boot is written the
#     check says "writing", then the history's count of lines at each write, until the host cuts
#     the power.
#   after-cuts: the machine boots again after the cuts, and the service reads again.
set -uo pipefail
port=/dev/virtio-ports/korvelin.check
for _ in $(seq 100); do
  [[ -e $port ]] && break
  sleep 0.1
done
exec > "$port" 2>&1
phase=$(sed -n 's/.*korvelin\.phase=\([^ ]*\).*/\1/p' /proc/cmdline)
work=$(mktemp -d)
failures=0
sensor=
trap '[[ -z $sensor ]] || kill "$sensor" 2> /dev/null; echo "status $failures"' EXIT
state=/var/lib/korvelin
dat=$state/KORVELIN.dat
csv=$state/KORVELIN.csv
topic=korvelin/guest

# shellcheck source=tests/kernel/guest-lib.sh
source /usr/local/share/korvelin-test/guest-lib.sh
# node_of_usb: the hidraw node of the USB thermometer (vendor id 5824, product id 1503)
node_of_usb() {
  local uevent
  uevent=$(grep -lx 'HID_ID=0003:000016C0:000005DF' /sys/class/hidraw/*/device/uevent 2> /dev/null) || return 1
  uevent=${uevent%/device/uevent}
  echo "/dev/${uevent##*/}"
}
# plug REPORT: a USB gadget thermometer "Thermo" whose reads return REPORT, as the README makes one
plug() {
  modprobe -a dummy_hcd libcomposite usb_f_fs || fail "modprobe -a dummy_hcd libcomposite usb_f_fs"
  printf '%s\n' '0 plug t vendor="Korvelin" product="Thermo" vid=5824 pid=1503' "0 report t $1" > "$work/sensor.scenario"
  korvelin-virtual-sensor --usb "$work/sensor.scenario" > "$work/sensor.log" 2>&1 &
  sensor=$!
}
# dat_holds CELSIUS: KORVELIN.dat is one current-reading line with that temperature (a Perl
# pattern), byte for byte
dat_holds() {
  LC_ALL=C grep -qaxP '\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d, '"$1"'\xB0C\r' "$dat" 2> /dev/null && (($(wc -c < "$dat" 2> /dev/null) == 31))
}
journal() { journalctl -b -u korvelind -o cat --no-pager; }
# retained TOPIC: the message the broker keeps on TOPIC
retained() { mosquitto_sub -h 127.0.0.1 -t "$1" -C 1 -W 5 2> /dev/null; }
metrics_hold() { grep -qxF 'korvelin_temperature_celsius 23.5' <<< "$1" && grep -qxF 'korvelin_sensor_present 1' <<< "$1"; }
served_metrics_hold() { metrics_hold "$(curl -fsS http://127.0.0.1:23500/metrics 2> /dev/null)"; }
state_holds() { [[ $(retained "$topic/state") == '{"temperature":23.5,"text":"23.50","time":"'* ]]; }
availability_is() { [[ $(retained "$topic/availability") == "$1" ]]; }
said() { journal | grep -qxF "$1"; }
readme() {
  local out
  if out=$(bash -euo pipefail -c "$1" 2>&1); then
    ok "$1"
  else
    fail "$1: $out"
  fi
}
echo "phase $phase: systemd $(systemctl --version | head -n 1 | cut -d' ' -f2), $(systemctl is-system-running)"

first_boot() {
  plug '00 00 17 08 55 aa 00 00 00'
  wait_for 30 node_of_usb > /dev/null || { fail "no hidraw node for the gadget: $(cat "$work/sensor.log")"; return; }
  local node number
  node=$(node_of_usb)
  number=$(korvelin-hidlist | sed -n "s|^\([0-9]*\): $node\$|\1|p")
  [[ -n $number ]] || { fail "korvelin-hidlist does not list $node: $(korvelin-hidlist)"; return; }
  readme "korvelin-hidlist --udev-rule $number --service | tee /etc/udev/rules.d/70-korvelin.rules"
  readme "udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw"
  udevadm settle --timeout=30
  if [[ $(stat -c '%G %a' "$node") == "korvelin 660" ]]; then
    ok "$node: group korvelin, mode 0660"
  else
    fail "$node is $(stat -c '%U %G %a' "$node") after the rule"
  fi
  readme "install -o korvelin -g korvelin -m 600 /dev/null $state/KORVELIN.ini"
  # The editor step, as an editor saves it: in place, keeping the file's owner and mode.
  # One name the service refuses, so that the journal has one problem to show at its priority.
  printf '%s\r\n' '[HID]' 'ProductName=Thermo' '[MQTT]' 'Host=127.0.0.1' '[HTTP]' 'Listen=23500' \
    'Hosts=thermo.lan, thermo:80' '[METRICS]' 'TextFile=korvelin.prom' > "$state/KORVELIN.ini"
  readme "systemctl enable --now korvelind"

  if wait_for 30 dat_holds '23\.50'; then
    ok "KORVELIN.dat:$(od -An -c "$dat" | tr -s ' \n' ' ')"
  else
    fail "no reading of 23.50 in $dat in 30 s: $(od -An -c "$dat" 2>&1 | tr -s ' \n' ' '); the journal: $(journal)"
  fi
  if [[ $(systemctl is-active korvelind) == active ]]; then
    ok "korvelind active"
  else
    fail "korvelind is $(systemctl is-active korvelind)"
  fi
  local pid user
  pid=$(systemctl show -p MainPID --value korvelind)
  user=$(ps -o user= -p "$pid")
  if [[ $user == korvelin ]]; then
    ok "runs as korvelin"
  else
    fail "pid $pid runs as '$user'"
  fi
  local capabilities
  capabilities=$(grep -E '^Cap(Eff|Prm|Inh|Amb):' "/proc/$pid/status" | tr '\t\n' '  ')
  if [[ $capabilities =~ ^(Cap[A-Za-z]+: +0+ +){4}$ ]]; then
    ok "no capabilities: $capabilities"
  else
    fail "capabilities: $capabilities"
  fi
  if journal | grep -qE "^started: korvelind .*, working directory $state(,|$)"; then
    ok "the journal has the start"
  else
    fail "no start line in the journal: $(journal)"
  fi
  if said 'device attached: ProductName="Thermo" VendorName="Korvelin" ProductID=1503 VendorID=5824'; then
    ok "the journal has the attach"
  else
    fail "no attach line in the journal: $(journal)"
  fi
  # By hand, as the administrator: a second korvelind in the service's folder is refused.
  local by_hand refused=0
  by_hand=$(cd "$state" && timeout 10 korvelind 2>&1) || refused=$?
  if ((refused == 1)) && grep -q 'already running' <<< "$by_hand"; then
    ok "a korvelind started by hand in $state beside the unit is refused"
  else
    fail "a korvelind started by hand in $state beside the unit: status $refused, it said: $by_hand"
  fi
  if wait_for 10 served_metrics_hold; then
    ok "/metrics holds the reading"
  else
    fail "/metrics does not hold the reading 23.5: $(curl -sS http://127.0.0.1:23500/metrics 2>&1)"
  fi
  if metrics_hold "$(cat "$state/korvelin.prom" 2> /dev/null)"; then
    ok "the metrics file holds the reading"
  else
    fail "$state/korvelin.prom does not hold the reading 23.5: $(cat "$state/korvelin.prom" 2>&1)"
  fi
  if wait_for 10 state_holds && wait_for 10 availability_is online; then
    ok "the broker keeps $topic/state $(retained "$topic/state") and $topic/availability online"
  else
    fail "the broker keeps $topic/state '$(retained "$topic/state")'," \
      "$topic/availability '$(retained "$topic/availability")'; the journal: $(journal)"
  fi
  # Each line carries its priority: at warning and above the journal shows the problems alone.
  local problems
  problems=$(journalctl -b -u korvelind -p warning -o cat --no-pager)
  if [[ $problems == '[HTTP] Hosts "thermo:80" is not a host name or an [IPV6] address; it is left out' ]] &&
    journalctl -b -u korvelind -p info -o cat --no-pager | grep -q '^device attached: '; then
    ok "journalctl -p warning shows the refused name alone"
  else
    fail "journalctl -p warning -u korvelind shows: $problems"
  fi
  local security exposure
  security=$(systemd-analyze security korvelind 2>&1)
  exposure=$(sed -n 's/^.*Overall exposure level for korvelind\.service: \([0-9.]*\) .*$/\1/p' <<< "$security")
  if [[ -n $exposure ]] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
    ok "exposure $exposure in the booted machine"
  else
    fail "exposure '$exposure' is not at most 2.0: $security"
  fi
  systemctl stop korvelind
  local active status
  active=$(systemctl is-active korvelind)
  status=$(systemctl show -p ExecMainStatus --value korvelind)
  if [[ $active == inactive && $status == 0 ]]; then
    ok "stopped: inactive, status 0"
  else
    fail "after systemctl stop: $active, status $status; the journal: $(journal)"
  fi
  if said stopped; then
    ok "the journal has the stop"
  else
    fail "no stop line in the journal: $(journal)"
  fi
  if wait_for 5 availability_is offline; then
    ok "the broker keeps $topic/availability offline after the stop"
  else
    fail "after the stop the broker keeps $topic/availability '$(retained "$topic/availability")'"
  fi
  template_instance
  # Ready for the reboot: enabled, and a reading file of the first boot to be replaced.
  systemctl is-enabled -q korvelind || fail "korvelind is not enabled"
}

# korvelind@fridge as the README's two-sensor steps set it up: its own folder, name and lock, beside
# korvelind.service, whose start and stop leave the instance's lock alone.
template_instance() {
  local folder=$state/fridge lock
  readme "install -d -o korvelin -g korvelin -m 755 $folder"
  readme "install -o korvelin -g korvelin -m 600 /dev/null $folder/KORVELIN.ini"
  printf '%s\r\n' '[SENSOR]' 'Name=fridge' '[HID]' 'ProductName=Thermo' '[MQTT]' 'Host=127.0.0.1' > "$folder/KORVELIN.ini"
  readme "systemctl start korvelind@fridge"
  if wait_for 30 test -s "$folder/KORVELIN.dat"; then
    ok "korvelind@fridge writes $folder/KORVELIN.dat"
  else
    fail "korvelind@fridge wrote no $folder/KORVELIN.dat in 30 s: $(journalctl -b -u korvelind@fridge -o cat --no-pager)"
  fi
  if journalctl -b -u korvelind@fridge -o cat --no-pager | grep -qxF 'fridge: device attached: ProductName="Thermo" VendorName="Korvelin" ProductID=1503 VendorID=5824'; then
    ok "the instance's journal names it"
  else
    fail "no named attach line in the instance's journal: $(journalctl -b -u korvelind@fridge -o cat --no-pager)"
  fi
  fridge_state_holds() { [[ $(retained "$topic/fridge/state") == '{"temperature":23.5,'* ]]; }
  if wait_for 10 fridge_state_holds; then
    ok "the broker keeps $topic/fridge/state"
  else
    fail "the broker keeps $topic/fridge/state '$(retained "$topic/fridge/state")'"
  fi
  lock=$(compgen -G "/run/korvelind@fridge/KORVELIN_*") || fail "no lock in /run/korvelind@fridge: $(ls -lA /run)"
  systemctl start korvelind
  systemctl stop korvelind
  if [[ -n $lock && -e $lock && $(systemctl is-active korvelind@fridge) == active ]]; then
    ok "korvelind.service's start and stop leave korvelind@fridge and its lock alone"
  else
    fail "after korvelind.service's start and stop: korvelind@fridge $(systemctl is-active korvelind@fridge), lock '$lock' $(ls -lA /run/korvelind@fridge 2>&1)"
  fi
  local security exposure
  security=$(systemd-analyze security korvelind@fridge 2>&1)
  exposure=$(sed -n 's/^.*Overall exposure level for korvelind@fridge\.service: \([0-9.]*\) .*$/\1/p' <<< "$security")
  if [[ -n $exposure ]] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
    ok "korvelind@fridge's exposure $exposure in the booted machine"
  else
    fail "korvelind@fridge's exposure '$exposure' is not at most 2.0: $security"
  fi
  systemctl stop korvelind@fridge
  [[ $(systemctl is-active korvelind@fridge) == inactive ]] || fail "korvelind@fridge is $(systemctl is-active korvelind@fridge) after its stop"
}

after_reboot() {
  wait_for 30 test "$(systemctl is-active korvelind)" = active || fail "korvelind not started at boot: $(systemctl is-active korvelind)"
  # Without the hid module loaded at boot the kernel knows no hidraw devices when the unit starts.
  echo "hidraw in /proc/devices before the plug: $(grep -qw hidraw /proc/devices && echo yes || echo no)"
  plug '00 00 1f 04 55 aa 00 00 00'
  local plugged=$SECONDS
  if wait_for 10 dat_holds '31\.25'; then
    ok "a sensor plugged in after the boot read in $((SECONDS - plugged)) s"
  else
    fail "a sensor plugged in after the boot was not read within 10 s: $(od -An -c "$dat" 2>&1 | tr -s ' \n' ' ');" \
      "its node: $(ls -l "$(node_of_usb)" 2>&1); the journal: $(journal)"
  fi
}

early_plug() {
  wait_for 30 test "$(systemctl is-active korvelind)" = active || fail "korvelind not started at boot: $(systemctl is-active korvelind)"
  # The drifting thermometer stays between 22 and 24 degrees; the reboot's reading was 31.25.
  if wait_for 30 dat_holds '2[234]\.\d\d'; then
    ok "a sensor plugged in early in the boot read: $(od -An -c "$dat" | tr -s ' \n' ' ')"
  else
    fail "a sensor plugged in early in the boot was not read in 30 s: $(od -An -c "$dat" 2>&1 | tr -s ' \n' ' ');" \
      "the sensor: $(systemctl status early-sensor 2>&1); the journal: $(journal)"
  fi
}

# history_size: KORVELIN.csv's size in bytes, 0 while there is none
history_size() { stat -c %s "$csv" 2> /dev/null || echo 0; }
history_grew_from() { [[ $(history_size) != "$1" ]]; }

power_cut() {
  local settings=/usr/local/share/korvelin-test/power-cut.ini
  if ! cmp -s "$settings" "$state/KORVELIN.ini"; then
    # Written in place, as the editor step was, and on the disk before the first cut.
    { cat "$settings" > "$state/KORVELIN.ini" && sync "$state/KORVELIN.ini"; } || fail "cannot give the service $settings"
    systemctl restart korvelind
  fi
  local size
  size=$(history_size)
  if wait_for 30 history_grew_from "$size"; then
    size=$(history_size)
    echo "writing: $(wc -l < "$csv") history lines"
    # Every count told here was in the file before the cut: the line before it had reached the disk.
    local until=$((SECONDS + 60))
    while ((SECONDS < until)); do
      if history_grew_from "$size"; then
        size=$(history_size)
        echo "history: $(wc -l < "$csv") lines"
      fi
      sleep 0.1
    done
    fail "the power was not cut within 60 s of the first write"
  else
    fail "no history line written in 30 s: $(od -An -c "$csv" 2>&1 | tail -n 2); the journal: $(journal)"
  fi
}

after_cuts() {
  local size
  size=$(history_size)
  if wait_for 30 history_grew_from "$size" && wait_for 5 dat_holds '2[234]\.\d\d'; then
    ok "the service writes again after the cuts: $(od -An -c "$dat" | tr -s ' \n' ' ')"
  else
    fail "the service does not write after the cuts: $(od -An -c "$dat" 2>&1 | tr -s ' \n' ' '); the journal: $(journal)"
  fi
}

case $phase in
first-boot) first_boot ;;
reboot) after_reboot ;;
early-plug) early_plug ;;
power-cut) power_cut ;;
after-cuts) after_cuts ;;
*) fail "no such phase: '$phase'" ;;
esac
