#!/bin/bash
# service-checks.sh DEB
# Run as root inside a fresh minimal Debian root with no HID devices and no running systemd: installs
# the service's DEB as an administrator would, checks that it brings no graphical library, checks its
# unit with systemd-analyze, runs the unit's command the way the unit runs it on a simulated
# thermometer, removes the package and looks for anything left of it.
set -euo pipefail
deb=$1
# shellcheck source=tests/package/check-steps.sh
source /tmp/check-steps.sh
unit=/usr/lib/systemd/system/korvelind.service

apt-get update -qq
step "apt-get install $deb"
apt_install "$deb"

step "it depends on Qt Core and the sensor's and the broker's libraries, and brings nothing graphical"
depends=$(dpkg-query -W -f='${Depends}' korvelind)
for library in libqt6core6 libhidapi-hidraw0 libudev1 libmosquitto1; do
	grep -q "\b$library\b" <<< "$depends" || fail "korvelind does not depend on $library: $depends"
done
# Qt Gui, X, OpenGL (libgl1, libglx, libgles; not libglib, which Qt Core uses), Wayland and fonts.
graphical=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' |
	grep -E '^(libqt6gui6|libqt6widgets6|libx11-6|libxcb.*|libgl[0-9].*|libglx.*|libgles.*|libglvnd.*|libegl.*|libwayland.*|fontconfig)(:.*)?$' || true)
[[ -z $graphical ]] || fail "installing korvelind brought $(tr '\n' ' ' <<< "$graphical")"

step "the unit is installed, neither enabled nor started, and systemd-analyze finds nothing wrong in it"
# systemd-analyze verify opens the unit's Documentation= man page.
apt_install man-db
[[ -f $unit ]] || fail "no $unit"
[[ -z $(find /etc/systemd/system -name korvelind.service) ]] || fail "the package enabled korvelind.service"
verify=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify failed: $verify"
[[ -z $verify ]] || fail "systemd-analyze verify: $verify"
security=$(systemd-analyze security --offline=true "$unit" 2>&1) || fail "systemd-analyze security failed: $security"
exposure=$(sed -n 's/^.*Overall exposure level for korvelind\.service: \([0-9.]*\) .*$/\1/p' <<< "$security")
[[ -n $exposure ]] || fail "systemd-analyze security gave no overall exposure: $security"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "exposure $exposure is above 2.0: $security"
step "exposure $exposure"

step "the account korvelin was made"
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd korvelin) || fail "no user korvelin"
((uid > 0 && uid < 1000)) || fail "korvelin is no system user: uid $uid"
[[ $home == /var/lib/korvelin && $shell == */nologin ]] || fail "korvelin has home $home and shell $shell"
getent group korvelin > /dev/null || fail "no group korvelin"

step "the unit's command runs as the unit runs it, on a simulated thermometer"
# What systemd would do: the state directory, the runtime directory and the umask of the unit.
unit_value() { sed -n "s/^$1=//p" "$unit"; }
workdir=$(unit_value WorkingDirectory)
[[ $workdir == /var/lib/$(unit_value StateDirectory) ]] || fail "the working directory $workdir is not the state directory"
install -d -o korvelin -g korvelin -m "$(unit_value StateDirectoryMode)" "$workdir"
runtime=/run/$(unit_value RuntimeDirectory)
install -d -o korvelin -g korvelin -m "$(unit_value RuntimeDirectoryMode)" "$runtime"
printf '[HID]\r\nProductName=Thermo\r\n[TIMERS]\r\nCounter=1\r\n' > "$workdir/KORVELIN.ini"
cat > /tmp/service.scenario << 'SCENARIO'
0 plug t1 vendor="Acme" product="Thermo" vid=5824 pid=1503
0 report t1 00 00 17 08 55 aa 00 00 00
SCENARIO
read -ra command <<< "$(unit_value ExecStart)"
[[ -n $(unit_value User) && -n $(unit_value Group) ]] || fail "the unit names no user or group"
cd "$workdir"
(
	umask "$(unit_value UMask)"
	exec env RUNTIME_DIRECTORY="$runtime" setpriv --reuid="$(unit_value User)" --regid="$(unit_value Group)" \
		--init-groups "${command[@]}" --simulate /tmp/service.scenario
) 2> /tmp/korvelind.log &
service=$!
# The first reading writes nothing; the second writes both files (Counter=1). Two seconds apart.
for ((tenths = 0; tenths < 150; tenths++)); do
	[[ -s KORVELIN.dat && -s KORVELIN.csv ]] && break
	kill -0 $service 2> /dev/null || break
	sleep 0.1
done
[[ -s KORVELIN.dat && -s KORVELIN.csv ]] || fail "no reading files after 15 s; korvelind said: $(cat /tmp/korvelind.log)"
compgen -G "$runtime/KORVELIN_*" > /dev/null || fail "korvelind took no lock in $runtime: $(ls -A "$runtime")"
sleep 2
kill -TERM $service
status=0
wait $service || status=$?
((status == 0)) || fail "korvelind ended with $status on SIGTERM; it said: $(cat /tmp/korvelind.log)"
grep -q 'korvelind: stopping on SIGTERM' /tmp/korvelind.log || fail "korvelind did not log its stop: $(cat /tmp/korvelind.log)"
# Windows-1251 (the degree sign is 0xB0) with CR LF; the time stamps are those of the readings.
stamped() { LC_ALL=C sed -E 's/^[0-3][0-9]\.[01][0-9]\.[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9], /DATE, TIME, /' "$1"; }
cmp <(stamped KORVELIN.dat) <(printf 'DATE, TIME, 23.50\xb0C\r\n') || fail "KORVELIN.dat: $(od -c KORVELIN.dat)"
cmp <(stamped KORVELIN.csv | sort -u) <(printf 'DATE, TIME, 23.50\r\n') || fail "KORVELIN.csv: $(od -c KORVELIN.csv)"
for file in KORVELIN.dat KORVELIN.csv; do
	[[ $(stat -c '%U %a' "$file") == "korvelin 644" ]] || fail "$file is $(stat -c '%U %a' "$file"), not readable by all"
done
cd /

step "its man page renders without warnings"
text=$(MANWIDTH=80 man korvelind 2> /tmp/man.err) || fail "man korvelind: $(cat /tmp/man.err)"
grep -q '^NAME' <<< "$text" || fail "man korvelind shows no NAME section"
warnings=$(MANWIDTH=80 man --warnings korvelind 2>&1 > /dev/null)
[[ -z $warnings ]] || fail "man korvelind: $warnings"

step "apt-get remove leaves nothing of the package"
dpkg-query -L korvelind > /tmp/files
apt-get remove -y -qq korvelind > /tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
while read -r file; do
	[[ -d $file || ! -e $file ]] || fail "left behind: $file"
done < /tmp/files
dpkg-query -W -f='${db:Status-Abbrev}\n' korvelind 2> /dev/null | grep -qv '^ii' || fail "dpkg still has korvelind installed"
step "all passed"
