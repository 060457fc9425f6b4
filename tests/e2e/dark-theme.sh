#!/usr/bin/env bash
# Under a dark desktop theme (Adwaita-dark, set through Xfce's settings daemon, which Qt follows by
# itself on an Xfce desktop) the boxes' blue texts and the teal captions keep a contrast of at least
# 4.5:1 against what is behind them, measured in a screenshot of the window.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "no session bus"
start_desktop_theme Adwaita-dark

write_ini "$work/run" '[TIMERS]' 'AutoHide=0'
mkdir -p "$work/run"
(cd "$work/run" && XDG_CURRENT_DESKTOP=XFCE exec "$demo" "$e2e_root/tests/util/steady.scenario" > demo.log 2>&1) &
demo_pid=$!
xsession_keep "$demo_pid"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
sleep 3  # the sensor attached and read: the boxes enabled

# strongest_contrast CROP: the contrast of the crop's most common colour (the ground) with the
# pixel that stands out most from it (the core of a letter), as WCAG reckons contrast.
strongest_contrast() {
  client_pixels "$main" "$1" | od -An -v -tu1 -w3 | awk '
    function lin(v) { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ^ 2.4 }
    function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
    { n[$1 " " $2 " " $3]++ }
    END {
      for (c in n) if (n[c] > most) { most = n[c]; ground = c }
      split(ground, g, " "); lg = lum(g[1], g[2], g[3])
      for (c in n) {
        split(c, p, " "); l = lum(p[1], p[2], p[3])
        ratio = (l > lg ? (l + 0.05) / (lg + 0.05) : (lg + 0.05) / (l + 0.05))
        if (ratio > best) best = ratio
      }
      printf "%.2f\n", best
    }'
}
# The first box with its text, and its caption above it (the layout's own places).
for part in 'box 150x15+8+23' 'caption 70x13+5+4'; do
  read -r name crop <<< "$part"
  ratio=$(strongest_contrast "$crop")
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "the $name's text has a contrast of $ratio:1 under the dark theme"
done
# The window's own light ground, which it takes only where the theme's is dark: the theme did reach
# the program, so the contrast above was measured under it.
ground() { client_pixels "$main" '4x4+165+45' | od -An -v -tu1 -w3 | head -n 1 | xargs; }
[[ $(ground) == '250 250 250' ]] || fail "the window's ground is $(ground): did the dark theme reach the program?"

passed
