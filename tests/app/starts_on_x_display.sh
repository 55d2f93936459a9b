#!/usr/bin/env bash
# The program on a real X display: the frame maps with the title "Marvolent", and in-process on the same
# kind of display the status line reads "Marvolent" and the X server holds each title once.
set -euo pipefail
root=$1
test_app=$2
"$root/scripts/xvfb-run-program" --no-demo -- sh -c '
  name=$(xdotool getwindowname "$MARVOLENT_WINDOW")
  [ "$name" = Marvolent ] || { echo "frame title is \"$name\""; exit 1; }
  kill -0 "$MARVOLENT_PID"
'
# The in-process checks need a bare display of their own.
display=:$((150 + RANDOM % 40))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display QT_QPA_PLATFORM=xcb "$test_app" --gtest_filter='Screens/FrameStart.*:Accessibility.*:OnTheXDisplay.*'
