#!/bin/bash
# service-checks.sh DEB
# Run as root inside a fresh minimal Debian root with no HID devices and no running systemd, the
# outputs' package beside DEB in /tmp: follows
# the README's steps for a machine without a desktop (/tmp/README.md) in their order, each command
# line as the README gives it wherever a root can run it. On the way it checks that the service's
# DEB brings no graphical library, checks its unit with systemd-analyze and runs the unit's command
# the way the unit runs it on a simulated thermometer; then the README's steps for two sensors, each
# instance of the template unit run the same way beside the plain one. Then it removes the package,
# which must leave nothing of it but the administrator's files, and purges it, which takes those too.
set -euo pipefail
deb=$1
# shellcheck source=tests/package/check-steps.sh
source /tmp/check-steps.sh
unit=/usr/lib/systemd/system/korvelind.service
template=/usr/lib/systemd/system/korvelind@.service
# unit_value KEY [INSTANCE]: the plain unit's value, or the template's for that instance.
unit_value() {
  if [[ -n ${2-} ]]; then
    sed -n "s/^$1=//p" "$template" | sed "s/%i/$2/g"
  else
    sed -n "s/^$1=//p" "$unit"
  fi
}
# run_readme LINE: a README command line as an administrator types it.
run_readme() {
  local out
  out=$(bash -euo pipefail -c "$1" 2>&1) || fail "$1: $out"
}

# The command lines between the README's two marks, in its order, without their comments.
mapfile -t readme < <(sed -n -e '/^<!-- The service steps:/,/^<!-- end of the service steps -->/s/^    //p' \
  -e '/^<!-- The two-sensor steps:/,/^<!-- end of the two-sensor steps -->/s/^    //p' /tmp/README.md |
  sed -E 's/ +# .*$//')
((${#readme[@]} > 0)) || fail "no service steps between the README's marks"
# The README's rule for a machine with the service alone.
rule=$(grep -o 'SUBSYSTEM=="hidraw"[^`]*' /tmp/README.md | head -n 1)
[[ -n $rule ]] || fail "no one-line udev rule in the README"

apt-get update -qq
# The administrator's "yes" to apt's question; without recommends, so that the package's Depends
# alone must bring everything it runs with.
printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\n' > /etc/apt/apt.conf.d/90administrator

# unit_checks FILE ENABLED WHAT: the unit FILE is there, no link named ENABLED (a glob) enables it
# under /etc/systemd/system, systemd-analyze verify finds nothing wrong in it, and systemd-analyze
# security gives it an overall exposure of 2.0 at most; WHAT names it in the lines.
unit_checks() {
  local file=$1 enabled=$2 what=$3 verify security exposure
  [[ -f $file ]] || fail "no $file"
  [[ -z $(find /etc/systemd/system -name "$enabled") ]] || fail "the package enabled $what ($enabled)"
  verify=$(systemd-analyze verify "$file" 2>&1) || fail "systemd-analyze verify $file failed: $verify"
  [[ -z $verify ]] || fail "systemd-analyze verify $file: $verify"
  security=$(systemd-analyze security --offline=true "$file" 2>&1) || fail "systemd-analyze security $file failed: $security"
  exposure=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\) .*$/\1/p' <<< "$security")
  [[ -n $exposure ]] || fail "systemd-analyze security gave no overall exposure of $what: $security"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "$what's exposure $exposure is above 2.0: $security"
  step "$what's exposure $exposure"
}

installed_checks() {
  step "it depends on Qt Core, the sensor's libraries and the outputs, they on the broker's and the server's, and nothing graphical comes"
  local depends graphical
  depends=$(dpkg-query -W -f='${Depends}' korvelind)
  for library in libqt6core6 libhidapi-hidraw0 libudev1 korvelin-outputs; do
    grep -q "\b$library\b" <<< "$depends" || fail "korvelind does not depend on $library: $depends"
  done
  depends=$(dpkg-query -W -f='${Depends}' korvelin-outputs)
  for library in libmosquitto1 libmicrohttpd12; do
    grep -q "\b$library\b" <<< "$depends" || fail "korvelin-outputs does not depend on $library: $depends"
  done
  # Qt Gui, X, OpenGL (libgl1, libglx, libgles; not libglib, which Qt Core uses), Wayland and fonts.
  graphical=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' |
    grep -E '^(libqt6gui6|libqt6widgets6|libx11-6|libxcb.*|libgl[0-9].*|libglx.*|libgles.*|libglvnd.*|libegl.*|libwayland.*|fontconfig)(:.*)?$' || true)
  [[ -z $graphical ]] || fail "installing korvelind brought $(tr '\n' ' ' <<< "$graphical")"

  step "the unit is installed, neither enabled nor started, and systemd-analyze finds nothing wrong in it"
  # systemd-analyze verify opens the unit's Documentation= man page.
  apt_install man-db
  unit_checks "$unit" korvelind.service "the unit"
  unit_checks "$template" 'korvelind@*' "the template"

  step "the hid module, which brings the hidraw devices, is loaded at boot before the unit starts"
  local modules=/usr/lib/modules-load.d/korvelind.conf
  [[ $(grep -v '^#' "$modules" 2> /dev/null) == hid ]] || fail "$modules does not load hid alone: $(cat "$modules" 2>&1)"
  # Default dependencies put the unit after sysinit.target, which systemd-modules-load comes before.
  if grep -q '^DefaultDependencies=no' "$unit"; then fail "the unit leaves out its default dependencies"; fi
  grep -qx 'Before=.*sysinit.target.*' /usr/lib/systemd/system/systemd-modules-load.service ||
    fail "systemd-modules-load.service does not come before sysinit.target"

  step "the account korvelin was made"
  local uid home shell
  IFS=: read -r _ _ uid _ _ home shell < <(getent passwd korvelin) || fail "no user korvelin"
  ((uid > 0 && uid < 1000)) || fail "korvelin is no system user: uid $uid"
  [[ $home == /var/lib/korvelin && $shell == */nologin ]] || fail "korvelin has home $home and shell $shell"
  getent group korvelin > /dev/null || fail "no group korvelin"
}

# What systemd does on a start, where the package must already have done its part: the state
# directory as StateDirectory= leaves it, the runtime directory, the umask and the account. Without
# an instance the plain unit, whose folder, runtime directory and process are workdir, runtime and
# service; an instance's are in instance_dirs, instance_runtimes and instance_services.
declare -A instance_dirs instance_runtimes instance_services
start_as_the_unit() {
  local instance=${1-} dir run mode pid
  dir=$(unit_value WorkingDirectory "$instance")
  [[ $dir == /var/lib/$(unit_value StateDirectory "$instance") ]] || fail "the working directory $dir is not the state directory"
  mode=$(unit_value StateDirectoryMode "$instance")
  [[ $(stat -c '%U %G %a' "$dir") == "korvelin korvelin ${mode#0}" ]] ||
    fail "$dir is $(stat -c '%U %G %a' "$dir"), not korvelin korvelin $mode as the unit makes it"
  run=/run/$(unit_value RuntimeDirectory "$instance")
  install -d -o korvelin -g korvelin -m "$(unit_value RuntimeDirectoryMode "$instance")" "$run"
  cat > /tmp/service.scenario <<'SCENARIO'
0 plug t1 vendor="Acme" product="Thermo" vid=5824 pid=1503
0 report t1 00 00 17 08 55 aa 00 00 00
SCENARIO
  local command user group
  read -ra command <<< "$(unit_value ExecStart "$instance")"
  user=$(unit_value User "$instance")
  group=$(unit_value Group "$instance")
  [[ -n $user && -n $group ]] || fail "the unit names no user or group"
  cd "$dir"
  (
    umask "$(unit_value UMask "$instance")"
    exec env RUNTIME_DIRECTORY="$run" setpriv --reuid="$user" --regid="$group" \
      --init-groups "${command[@]}" --simulate /tmp/service.scenario
  ) 2> "/tmp/korvelind${instance:+@$instance}.log" &
  pid=$!
  cd /
  if [[ -n $instance ]]; then
    instance_dirs[$instance]=$dir
    instance_runtimes[$instance]=$run
    instance_services[$instance]=$pid
  else
    workdir=$dir
    runtime=$run
    service=$pid
  fi
}

# The journal keeps what the service says on stderr. The first reading writes nothing; the second
# writes both files (Counter=1), two seconds later. An instance names itself on its lines.
read_what_it_says() {
  local instance=${1-} dir=$workdir pid=${service-} log=/tmp/korvelind.log tenths
  if [[ -n $instance ]]; then
    dir=${instance_dirs[$instance]}
    pid=${instance_services[$instance]}
    log=/tmp/korvelind@$instance.log
  fi
  for ((tenths = 0; tenths < 150; tenths++)); do
    [[ -s $dir/KORVELIN.dat && -s $dir/KORVELIN.csv ]] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  [[ -s $dir/KORVELIN.dat && -s $dir/KORVELIN.csv ]] ||
    fail "no reading files in $dir after 15 s; korvelind said: $(cat "$log")"
  grep -qE "^korvelind: started: .*, working directory $dir(,|$)" "$log" ||
    fail "korvelind did not log its start in $dir: $(cat "$log")"
  [[ -z $instance ]] || grep -q "^korvelind: $instance: settings: SENSOR Name=$instance; " "$log" ||
    fail "korvelind@$instance did not name itself: $(cat "$log")"
}

# stops_on_sigterm [INSTANCE]: the plain unit's process, or the instance's, ends with status 0 on
# SIGTERM and says so, an instance under its name.
stops_on_sigterm() {
  local instance=${1-} pid=${service-} log=/tmp/korvelind.log stopping='korvelind: stopping on SIGTERM' status=0
  if [[ -n $instance ]]; then
    pid=${instance_services[$instance]}
    log=/tmp/korvelind@$instance.log
    stopping="^korvelind: $instance: stopping on SIGTERM"
  fi
  kill -TERM "$pid"
  wait "$pid" || status=$?
  ((status == 0)) || fail "korvelind${instance:+@$instance} ended with $status on SIGTERM; it said: $(cat "$log")"
  grep -q "$stopping" "$log" || fail "korvelind${instance:+@$instance} did not log its stop${instance:+ under its name}: $(cat "$log")"
}

for line in "${readme[@]}"; do
  step "README: $line"
  case $line in
  scripts/package) ;;
  "apt install ./"*)
    # The README's example names amd64 packages, all in one folder.
    first=${line#apt install ./}
    mkdir -p "/tmp/readme/$(dirname "${first%% *}")"
    cp "$deb" /tmp/korvelin-outputs_*.deb "/tmp/readme/$(dirname "${first%% *}")/"
    (cd /tmp/readme && run_readme "${line//_amd64.deb/_$(dpkg --print-architecture).deb}")
    installed_checks
    ;;
  korvelin-hidlist) step "skipped: no sensor in the root, and korvelin-hidlist comes with the korvelin package" ;;
  "korvelin-hidlist --udev-rule "*" | "*)
    step "the README's one-line rule instead of korvelin-hidlist's"
    # Every Debian machine has udev; a minimal root does not.
    apt_install udev
    run_readme "printf '%s\n' '$rule' | ${line#* | }"
    group=$(grep -o 'GROUP="[^"]*"' <<< "$rule" | cut -d'"' -f2)
    [[ $group == "$(unit_value Group)" ]] || fail "the rule gives the sensor to $group, the unit runs as $(unit_value Group)"
    ;;
  "udevadm "*) step "skipped: the root runs no udev daemon" ;;
  "install "*) run_readme "$line" ;;
  "systemctl enable --now korvelind")
    # The root runs no systemd to start it: the enabling as typed, the start as the unit's.
    run_readme "${line/ --now/}"
    start_as_the_unit
    ;;
  "systemctl enable --now korvelind@"*)
    run_readme "${line/ --now/}"
    for instance in ${line#systemctl enable --now }; do
      start_as_the_unit "${instance#korvelind@}"
    done
    ;;
  "editor /var/lib/korvelin/"*/KORVELIN.ini)
    # An instance's folder: its name, and a metrics file of its own.
    name=$(basename "$(dirname "${line#editor }")")
    printf '[SENSOR]\r\nName=%s\r\n[HID]\r\nProductName=Thermo\r\n[TIMERS]\r\nCounter=1\r\n[METRICS]\r\nTextFile=korvelin-%s.prom\r\n' \
      "$name" "$name" > "${line#editor }"
    ;;
  "editor "*)
    # As an editor saves it: in place, keeping the file's owner and mode.
    printf '[HID]\r\nProductName=Thermo\r\n[TIMERS]\r\nCounter=1\r\n' > "${line#editor }"
    ;;
  "journalctl -u korvelind") read_what_it_says ;;
  "journalctl -u korvelind@"*)
    mapfile -t named < <(grep -o 'korvelind@[A-Za-z0-9_-]*' <<< "$line")
    for instance in "${named[@]}"; do
      read_what_it_says "${instance#korvelind@}"
    done
    ;;
  *) fail "a README step this test does not know: $line" ;;
  esac
done
[[ -n ${service-} ]] || fail "the README's steps never started the service"
[[ $(stat -c '%U %a' "$workdir/KORVELIN.ini") == "korvelin 600" ]] ||
  fail "KORVELIN.ini is $(stat -c '%U %a' "$workdir/KORVELIN.ini") after the README's steps"
[[ -L /etc/systemd/system/multi-user.target.wants/korvelind.service ]] || fail "systemctl enable did not enable korvelind"

step "the service made its files as the unit runs it, and stops on SIGTERM"
compgen -G "$runtime/KORVELIN_*" > /dev/null || fail "korvelind took no lock in $runtime: $(ls -A "$runtime")"
sleep 2
stops_on_sigterm
# Windows-1251 (the degree sign is 0xB0) with CR LF; the time stamps are those of the readings.
stamped() { LC_ALL=C sed -E 's/^[0-3][0-9]\.[01][0-9]\.[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9], /DATE, TIME, /' "$1"; }
cd "$workdir"
cmp <(stamped KORVELIN.dat) <(printf 'DATE, TIME, 23.50\xb0C\r\n') || fail "KORVELIN.dat: $(od -c KORVELIN.dat)"
cmp <(stamped KORVELIN.csv | sort -u) <(printf 'DATE, TIME, 23.50\r\n') || fail "KORVELIN.csv: $(od -c KORVELIN.csv)"
for file in KORVELIN.dat KORVELIN.csv; do
  [[ $(stat -c '%U %a' "$file") == "korvelin 644" ]] || fail "$file is $(stat -c '%U %a' "$file"), not readable by all"
done
cd /

step "the README's two instances ran beside the plain unit, each in its own folder with its own lock and metrics"
((${#instance_services[@]} == 2)) || fail "the README's steps started ${#instance_services[@]} instances, not two"
for instance in "${!instance_services[@]}"; do
  dir=${instance_dirs[$instance]}
  [[ $dir == /var/lib/korvelin/$instance ]] || fail "korvelind@$instance works in $dir"
  [[ $(stat -c '%U %G %a' "$dir") == "korvelin korvelin 755" ]] || fail "$dir is $(stat -c '%U %G %a' "$dir")"
  compgen -G "${instance_runtimes[$instance]}/KORVELIN_*" > /dev/null ||
    fail "korvelind@$instance took no lock in ${instance_runtimes[$instance]}"
  metrics=$dir/korvelin-$instance.prom
  [[ -s $metrics ]] || fail "korvelind@$instance wrote no $metrics: $(cat "/tmp/korvelind@$instance.log")"
  unlabelled=$(grep -v '^#' "$metrics" | grep -v "^[a-z_]*{sensor=\"$instance\"[,}]" || true)
  [[ -z $unlabelled ]] || fail "samples of $metrics without sensor=\"$instance\": $unlabelled"
  stops_on_sigterm "$instance"
  [[ -L /etc/systemd/system/multi-user.target.wants/korvelind@$instance.service ]] ||
    fail "systemctl enable did not enable korvelind@$instance"
done

step "its copyright names the licence"
copyright=/usr/share/doc/korvelind/copyright
grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright names no GPL-3+: $(grep '^License:' "$copyright")"

step "the monitoring examples are in its doc folder, uncompressed, as the README says"
for file in grafana-dashboard.json korvelin-alerts.yml home-assistant-automation.yaml; do
  [[ -s /usr/share/doc/korvelind/examples/$file ]] || fail "no /usr/share/doc/korvelind/examples/$file: $(ls /usr/share/doc/korvelind)"
done

step "its man page renders without warnings"
text=$(MANWIDTH=80 man korvelind 2> /tmp/man.err) || fail "man korvelind: $(cat /tmp/man.err)"
grep -q '^NAME' <<< "$text" || fail "man korvelind shows no NAME section"
warnings=$(MANWIDTH=80 man --warnings korvelind 2>&1 > /dev/null)
[[ -z $warnings ]] || fail "man korvelind: $warnings"

step "apt-get remove leaves nothing of the package but the administrator's files in $workdir"
state() { find "$workdir" -printf '%P %U %G %m\n' -type f -exec sha256sum {} + | sort; }
state > /tmp/state.before
dpkg-query -L korvelind > /tmp/files
apt-get remove -y -qq korvelind > /tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
while read -r file; do
  [[ -d $file || ! -e $file ]] || fail "left behind: $file"
done < /tmp/files
dpkg-query -W -f='${db:Status-Abbrev}\n' korvelind 2> /dev/null | grep -qv '^ii' || fail "dpkg still has korvelind installed"
[[ -d $workdir ]] || fail "apt-get remove took $workdir"
diff /tmp/state.before <(state) > /tmp/state.diff || fail "apt-get remove changed $workdir: $(cat /tmp/state.diff)"

step "apt-get purge takes $workdir and the unit's enabling too"
apt-get purge -y -qq korvelind > /tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
[[ ! -e $workdir ]] || fail "apt-get purge left $workdir: $(ls -lA "$workdir")"
[[ -z $(find /etc/systemd -name 'korvelind*') ]] || fail "apt-get purge left $(find /etc/systemd -name 'korvelind*')"
[[ -z $(dpkg-query -W -f='${db:Status-Abbrev}' korvelind 2> /dev/null) ]] || dpkg-query -W -f='${db:Status-Abbrev}\n' korvelind | grep -q '^un' ||
  fail "dpkg still knows korvelind: $(dpkg-query -W -f='${db:Status-Abbrev}' korvelind)"
step "all passed"
