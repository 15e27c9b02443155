#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of the real program, from exec until the graphics and program list windows are
# both mapped in an X server, over a few starts. One watcher that stays connected reports
# the windows as the server maps them, so no new connection is timed.
#
#   bench/shell_startup.sh build/default/vyr/vyr [STARTS]
set -euo pipefail
VYR=$(realpath "$1")
STARTS=${2:-5}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
xev -root -event substructure >"$work/events" &
pids+=($!)
sleep 1
cd "$work"
maps() { grep -c '^MapNotify' "$work/events" || true; }
for run in $(seq "$STARTS"); do
  before=$(maps)
  start=$(date +%s%N)
  "$VYR" 2>/dev/null &
  pid=$!
  until [ "$(maps)" -ge $((before + 2)) ]; do sleep 0.002; done
  end=$(date +%s%N)
  printf 'start %d: both windows mapped after %d ms\n' "$run" $(((end - start) / 1000000))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
