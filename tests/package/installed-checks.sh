#!/bin/bash
# installed-checks.sh DEB
# Run as root inside a fresh minimal Debian root with no HID devices: installs DEB as a user would,
# with the outputs' package beside it in /tmp, uses what it installed, removes it and looks for
# anything left of it.
set -euo pipefail
deb=$1
# shellcheck source=tests/package/check-steps.sh
source /tmp/check-steps.sh

apt-get update -qq
# Without recommends: the package's Depends alone must bring everything it runs with.
outputs_deb=$(echo /tmp/korvelin-outputs_*.deb)
step "apt-get install $deb $outputs_deb"
apt_install "$deb" "$outputs_deb"

step "every program starts"
[[ $(korvelin-hidlist) == "No HID devices found." ]] || fail "korvelin-hidlist: $(korvelin-hidlist 2>&1)"
status=0
korvelin-virtual-sensor > /dev/null 2> /tmp/sensor.err || status=$?
{ ((status == 2)) && grep -q 'cannot open /dev/uhid' /tmp/sensor.err; } || fail "korvelin-virtual-sensor ($status): $(cat /tmp/sensor.err)"
status=0
korvelin-demo /nonexistent 2> /tmp/demo.err || status=$?
{ ((status == 2)) && grep -q 'cannot read' /tmp/demo.err; } || fail "korvelin-demo ($status): $(cat /tmp/demo.err)"

step "the licence is where Debian and software centres look for it"
copyright=/usr/share/doc/korvelin/copyright
grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright names no GPL-3+: $(grep '^License:' "$copyright")"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "$copyright does not point to the licence's text"
cmp -s /tmp/LICENSE /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL-3 text Debian ships"
metainfo=/usr/share/metainfo/io.github.korvelin.Korvelin.metainfo.xml
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "$metainfo: $(grep '<project_license>' "$metainfo")"

step "the monitoring examples are in its doc folder, uncompressed, as the README says"
for file in grafana-dashboard.json korvelin-alerts.yml home-assistant-automation.yaml; do
  [[ -s /usr/share/doc/korvelin/examples/$file ]] || fail "no /usr/share/doc/korvelin/examples/$file: $(ls /usr/share/doc/korvelin)"
done

step "man pages render without warnings"
apt_install man-db
for page in korvelin korvelin-hidlist korvelin-virtual-sensor korvelin-demo; do
  text=$(MANWIDTH=80 man "$page" 2> /tmp/man.err) || fail "man $page: $(cat /tmp/man.err)"
  grep -q '^NAME' <<< "$text" || fail "man $page shows no NAME section"
  warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 > /dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
done
grep -q 'korvelin-hidlist --udev-rule 1' <<< "$(MANWIDTH=80 man korvelin)" || fail "man korvelin shows no udev rule"

step "korvelin shows its window under Xvfb and writes nothing without a sensor"
apt_install xvfb x11-utils
# shellcheck source=scripts/lib/xsession.sh
source /tmp/xsession.sh
xsession_start_server
# The window hides itself after a second by default: record every window mapped, not only the last
# state.
xev -root -event substructure > /tmp/xev.log 2>&1 &
xsession_keep $!
run=$(mktemp -d)
cd "$run"
korvelin > /tmp/korvelin.log 2>&1 &
korvelin=$!
xsession_keep $korvelin
# The main window by its class: Qt's hidden group leader window bears the title "Korvelin" as well.
window_was_shown() {
  local id
  id=$(xwininfo -root -tree | awk '/\("korvelin" "Korvelin"\)/ { print $1; exit }')
  [[ -n $id ]] && grep -A 1 '^MapNotify' /tmp/xev.log | grep -q "window $id,"
}
xsession_wait_for 30 window_was_shown || fail "no window of korvelin shown; it said: $(cat /tmp/korvelin.log)"
# Past the two seconds a first reading would take.
sleep 4
kill -0 $korvelin 2> /dev/null || fail "korvelin ended; it said: $(cat /tmp/korvelin.log)"
[[ -z $(ls -A "$run") ]] || fail "korvelin wrote $(ls -A "$run") without a sensor"
xsession_stop
cd /

step "apt-get remove leaves nothing of the package"
dpkg-query -L korvelin > /tmp/files
apt-get remove -y -qq korvelin > /tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
while read -r file; do
  [[ -d $file || ! -e $file ]] || fail "left behind: $file"
done < /tmp/files
[[ -z $(dpkg-query -W -f='${db:Status-Abbrev}' korvelin 2> /dev/null) ]] || dpkg-query -W -f='${db:Status-Abbrev}\n' korvelin | grep -q '^un' ||
  fail "dpkg still knows korvelin: $(dpkg-query -W -f='${db:Status-Abbrev}' korvelin)"
step "all passed"
