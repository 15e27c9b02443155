# SPDX-License-Identifier: MIT
# The X session of an end-to-end test or of the package check, sourced by its script: an X
# server of its own (Xvfb, on a display it picks itself) and, where asked for, a real window
# manager (openbox), with the helpers that find the programs' windows and read their frames.
# The caller sets up `work` (a scratch folder) and then traps finish on exit.

x_pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_x SCREEN [openbox]: SCREEN is WIDTHxHEIGHTxDEPTH. With -noreset the server stays as
# it is when its last client ends, so that a program started next (the mixer after the
# editor in the package check) never meets a server in the middle of its reset.
start_x() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  x_pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "the X server did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  if [ "${2:-}" = openbox ]; then
    command -v openbox >/dev/null || fail "openbox is not installed"
    # Its default settings, whatever the user running the test has configured.
    mkdir -p "$work/xdg"
    XDG_CONFIG_HOME="$work/xdg" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    x_pids+=($!)
    # The window manager is ready once it has named itself on the root window.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.1
    done
    fail "openbox did not start"
  fi
}

stop_x() {
  local i
  for ((i = ${#x_pids[@]} - 1; i >= 0; i--)); do kill "${x_pids[i]}" 2>/dev/null || true; done
  x_pids=()
}

# finish [COMMAND...], trapped on exit: ends the programs the script still has running (with
# `end_signal`, TERM unless the script sets another), then the X session, runs the command
# whatever happened, and removes `work`, keeping the script's exit status. A trap runs under
# set -e too, so nothing here may fail.
finish() {
  local status=$? pid
  for pid in $(jobs -p); do
    [[ " ${x_pids[*]} " == *" $pid "* ]] || kill -"${end_signal:-TERM}" "$pid" 2>/dev/null || true
  done
  stop_x
  wait 2>/dev/null || true
  if [ $# -gt 0 ]; then "$@" || true; fi
  [ -z "${work:-}" ] || rm -rf "$work"
  exit "$status"
}

# window CAPTION [PID]: waits (at most thirty seconds, so that a broken build cannot hang the
# test) for a visible window with exactly this caption and prints its id; with the program's
# PID it gives up as soon as the program has ended.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -z "${2:-}" ] || kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window \"$1\""
}

gone() {
  for _ in $(seq 300); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
    sleep 0.1
  done
  fail "window \"$1\" is still shown"
}

# frame ID: "X Y WIDTH HEIGHT" of the window's outer rectangle, frame included, from the
# client's place (xwininfo) and the frame the window manager reports (_NET_FRAME_EXTENTS:
# left, right, top, bottom). With no window manager there is no frame.
frame() {
  local x y w h left=0 right=0 top=0 bottom=0 extents
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -z "$extents" ] || IFS=, read -r left right top bottom <<<"$extents"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
