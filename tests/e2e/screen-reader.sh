#!/usr/bin/env bash
# The window as a screen reader meets it, through a real assistive-technology bus (at-spi2-core)
# and pyatspi, the library Orca is made on:
# - the big label is a label named by its caption, and each caption a scenario brings (the
#   state on attach, the readings, "нет сенсора", "нет USB-датчика") is announced as it comes;
# - the chart is a chart named by its title line, with its newest point as its description;
# - the window's description says which view is shown.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "no session bus"
# The bus keeps a screen reader's switch in the desktop's settings; a session of its own keeps it in memory.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately > "$work/at-spi.log" 2>&1 &
xsession_keep $!
a11y() { gdbus call --session -d org.a11y.Bus -o /org/a11y/bus "$@"; }
wait_until "the assistive-technology bus did not start: $(cat "$work/at-spi.log")" a11y -m org.a11y.Bus.GetAddress
# What a screen reader's start does: the programs on the bus begin to tell it what they show.
a11y -m org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' > /dev/null

cat > "$work/captions.scenario" <<'SCENARIO'
1  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
1  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50, read at 3 s
4  report sensor 00 00 18 00 55 aa 00 00 00    # 24.0 at 5 s
6  report sensor 00 01 ff 00 55 aa 00 00 00    # sensor absent at 7 s
8  report sensor 00 00 16 04 55 aa 00 00 00    # 22.25 at 9 s
10 unplug sensor
SCENARIO
/usr/bin/python3 "$(dirname "$0")/screen-reader.py" 13 > "$work/heard" 2> "$work/reader.log" &
reader=$!
xsession_keep "$reader"
wait_until "the screen reader did not start" grep -q '^listening' "$work/heard"
write_ini "$work/run" '[TIMERS]' 'AutoHide=0'
start_demo "$work/run" "$work/captions.scenario"
wait_until -t 20 "the screen reader did not finish: $(cat "$work/reader.log")" ended "$reader"

announced=$(sed -n 's/^event label //p' "$work/heard")
expected=$'Соединение...\n23.50°C\n24.0°C\nнет сенсора\n22.25°C\nнет USB-датчика'
[[ $announced == "$expected" ]] || fail "the label's changes announced were:"$'\n'"$announced"$'\n'"all it heard:"$'\n'"$(cat "$work/heard")"
grep -qxF 'shown label нет USB-датчика | Переключение вида - двойной клик мыши' "$work/heard" ||
  fail "the label is not a label named by its caption:"$'\n'"$(grep '^shown' "$work/heard")"
grep -qxF 'shown chart Текущая температура | последняя точка: 4 с, 22.2°C' "$work/heard" ||
  fail "the chart is not named by its title with its newest point:"$'\n'"$(grep '^shown' "$work/heard")"
grep -q '^shown filler Korvelin | Вид: температура\.' "$work/heard" ||
  fail "the window does not say its view:"$'\n'"$(grep '^shown' "$work/heard")"

passed
