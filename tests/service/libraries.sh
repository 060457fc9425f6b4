#!/usr/bin/env bash
# korvelind runs where no desktop is installed: neither it nor any library it loads is Qt Gui, Qt
# Widgets or a library of X, Wayland or OpenGL.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/lib.sh"
[[ -x $service ]] || fail "$service is not built"

needed=$(readelf -d "$service" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qx 'libQt6Core.so.6' <<< "$needed" || fail "korvelind does not need Qt Core: $needed"
graphical='Qt6(Gui|Widgets|DBus|OpenGL)|libX|libxcb|libGL|libEGL|libwayland|libfontconfig|libfreetype'
! grep -E "$graphical" <<< "$needed" || fail "korvelind needs a graphical library itself"
loaded=$(ldd "$service")
! grep -E "$graphical" <<< "$loaded" || fail "korvelind loads a graphical library"

passed
