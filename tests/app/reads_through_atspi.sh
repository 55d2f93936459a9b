#!/usr/bin/env bash
# The program as a screen reader meets it: a session bus and an AT-SPI bus and registry of its own,
# the program on a private X display, and a reader (pyatspi) that finds the status bar's and the
# table count's texts; then, on the same bus, the in-process checks of what is announced.
#   tests/app/reads_through_atspi.sh SOURCE_DIR TEST_APP
set -euo pipefail
inside=0
if [[ ${1:-} == --inside ]]; then inside=1; shift; fi
root=$1
test_app=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if ((!inside)); then
  for need in dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3 xdotool Xvfb; do
    command -v "$need" >/dev/null || { echo "missing $need: run marvolent_install_deps"; exit 1; }
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi: run marvolent_install_deps"; exit 1; }
  # Everything started below lives on this bus and ends with it; the limit ends a hung reader.
  exec timeout -k 5 150 dbus-run-session -- "$0" --inside "$root" "$test_app"
fi

# Asking for the accessibility bus starts it (and the registry on it) from the session bus, which
# ends them when it ends.
up=0
for _ in $(seq 50); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    up=1
    break
  fi
  sleep 0.1
done
((up)) || { echo "the AT-SPI bus did not start"; exit 1; }
# Qt's bridge turns itself on when a screen reader says so; here nobody is there to say it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export MARVOLENT_PROGRAM=${MARVOLENT_PROGRAM:-$root/build/marvolent}
"$root/scripts/xvfb-run-program" -- sh -c '
  timeout 60 /usr/bin/python3 "$1" &&
  QT_QPA_PLATFORM=xcb timeout 60 "$2" --gtest_filter="Accessibility.*Announced*"
' reader "$here/atspi_reads.py" "$test_app" 2>&1 | grep -v "fd limit"
exit "${PIPESTATUS[0]}"
