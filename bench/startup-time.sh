#!/usr/bin/env bash
# Start-up cost of the desktop program: from process start until its main window is
# mapped on an X server (Xvfb), and its peak resident memory then. Needs xwininfo
# (x11-utils) and Xvfb.
#   bench/startup-time.sh [PROGRAM] [RUNS]
set -euo pipefail
program=${1:-build/app/tavrelle}
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
cp "$program" "$work/tavrelle"
[ -f "$(dirname "$program")/MyHelp.txt" ] && cp "$(dirname "$program")/MyHelp.txt" "$work/"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.05; done

for run in $(seq "$runs"); do
  start=$(date +%s%N)
  DISPLAY=$display "$work/tavrelle" 2>/dev/null &
  pid=$!
  until xwininfo -display "$display" -name Tavrelle 2>/dev/null | grep -q IsViewable; do :; done
  mapped=$(date +%s%N)
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" || true
  printf 'run %2d: %4d ms to the mapped window, peak resident %6d KiB\n' "$run" $(((mapped - start) / 1000000)) "$hwm"
done
