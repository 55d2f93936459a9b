#!/usr/bin/env bash
# The program as a screen reader meets it: a session bus and an AT-SPI bus and registry of its own
# (scripts/with-atspi-bus), the program on a private X display, and a reader (pyatspi) that finds the
# status bar's and the table count's texts; then, on the same bus, the in-process checks of what is
# announced.
#   tests/app/reads_through_atspi.sh SOURCE_DIR TEST_APP
set -euo pipefail
root=$1
test_app=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for need in /usr/bin/python3 xdotool Xvfb; do
  command -v "$need" >/dev/null || { echo "missing $need: run marvolent_install_deps"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi: run marvolent_install_deps"; exit 1; }
export MARVOLENT_PROGRAM=${MARVOLENT_PROGRAM:-$root/build/marvolent}
"$root/scripts/with-atspi-bus" --timeout 150 -- "$root/scripts/xvfb-run-program" -- sh -c '
  timeout 60 /usr/bin/python3 "$1" || exit 1
  # Here the bridge is on: a skipped announcement test would mean it is not heard at all.
  out=$(QT_QPA_PLATFORM=xcb timeout 60 "$2" --gtest_filter="Accessibility.*Announced*" 2>&1) || { echo "$out"; exit 1; }
  echo "$out"
  ! printf "%s\n" "$out" | grep -q "SKIPPED"
' reader "$here/atspi_reads.py" "$test_app" 2>&1 | grep -v "fd limit"
exit "${PIPESTATUS[0]}"
