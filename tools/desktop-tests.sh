#!/usr/bin/env bash
# Runs the tests of a test program that need a real desktop (an X display
# with a window manager, where the keyboard passes between programs) on a
# display of their own: Xvfb with openbox, both ended afterwards.
#
#   tools/desktop-tests.sh TEST_PROGRAM GTEST_FILTER
#
# Exits 77 (skipped) where a tool the tests use is not installed, or where
# the tests skipped themselves.
set -euo pipefail
program=$1
filter=$2
for tool in Xvfb openbox xprop xdotool xev; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

workdir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
  [ -s "$workdir/display" ] && break
  sleep 0.1
done
[ -s "$workdir/display" ] || { echo "Xvfb did not start"; cat "$workdir/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$workdir/display")"

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has named itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

status=0
QT_QPA_PLATFORM=xcb "$program" --gtest_filter="$filter" 2>&1 | tee "$workdir/out" || status=$?
[ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$workdir/out" && exit 77
exit "$status"
