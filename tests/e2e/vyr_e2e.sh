#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the real vyr in an X server as a learner would: types a program, runs it from the
# menu bar, saves the program and the picture through the file dialogs, makes a run fail
# and reads the error window, then quits. The picture on the screen and the saved files
# must be exactly what vyr-render makes of the same program.
#
#   vyr_e2e.sh [--window-manager] VYR VYR_RENDER [SCREENS]
#
# With --window-manager the session has a real window manager (openbox), as a desktop has;
# without it the windows have no frames. SCREENS, when given, is a folder that keeps a
# screenshot of the whole screen at each step, to look at what the learner sees.
set -euo pipefail
wm=""
if [ "${1:-}" = --window-manager ]; then
  wm=openbox
  shift
fi
VYR=$(realpath "$1")
RENDER=$(realpath "$2")
SCREENS=${3:-}
[ -z "$SCREENS" ] || mkdir -p "$SCREENS"
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert

# shellcheck source=x_session.sh
. "$(dirname "$(realpath "$0")")/x_session.sh"
# shellcheck source=vyr_list.sh
. "$(dirname "$(realpath "$0")")/vyr_list.sh"

work=$(mktemp -d)
trap finish EXIT

start_x 1280x1024x24 "$wm"

# Answers a save dialog with a full path.
answer_dialog() {
  local dialog
  dialog=$(window "名前を付けて保存")
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 2 -- "$1"
  screen "dialog-$(basename "$1")-$((++dialogs))"
  xdotool key Return
  gone "名前を付けて保存"
}

wait_for_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "no file $1"
}

screen() {
  [ -z "$SCREENS" ] || "$IMPORT" -window root "$SCREENS/$1.png"
}

same_pixels() {
  "$CONVERT" "$1" -depth 8 "rgb:$work/a.rgb"
  "$CONVERT" "$2" -depth 8 "rgb:$work/b.rgb"
  cmp -s "$work/a.rgb" "$work/b.rgb"
}

# Waits (at most ten seconds) until the graphics window shows the picture, keeping the
# last screenshot.
window_shows() {
  for _ in $(seq 50); do
    "$IMPORT" -window "$graphics" "$work/screen.png"
    same_pixels "$work/screen.png" "$1" && return 0
    sleep 0.2
  done
  return 1
}

# The text the clipboard holds once it equals the expected one, or after ten seconds.
clipboard_when() {
  local text=""
  for _ in $(seq 50); do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$text" = "$1" ] && break
    sleep 0.2
  done
  printf '%s' "$text"
}

dialogs=0
mkdir "$work/cwd"
cd "$work/cwd"
"$VYR" &
vyr_pid=$!

# Start-up: the graphics window and, in front, the program list window.
graphics=$(window "VYRグラフィック")
list=$(window "VYRリスト")
[ -z "$(xdotool search --onlyvisible --name '^ＶＹＲエラー$' || true)" ] || fail "the error window is shown at start-up"
xdotool windowfocus --sync "$list"
screen 1-start

cat >"$work/program.txt" <<'PROGRAM'
  rem a house under the sun
box 20 20 620 460 0
paint24 30 30 255 200 150

box 200 60 440 260 0
paint 320 160 6 0
line 200 260 320 360 2
line 320 360 440 260 2
line 440 260 200 260 2
paint 320 300 2 2
circle 540 390 40 2
paint 540 390 6 2
arc 320 60 40 0 180 4
text 40 440 0 vyr test
END
PROGRAM
type_program "$work/program.txt"
menu_run
printf '%s\r\n' 'REM A HOUSE UNDER THE SUN' 'BOX 20 20 620 460 0' 'PAINT24 30 30 255 200 150' \
  'BOX 200 60 440 260 0' 'PAINT 320 160 6 0' 'LINE 200 260 320 360 2' 'LINE 320 360 440 260 2' \
  'LINE 440 260 200 260 2' 'PAINT 320 300 2 2' 'CIRCLE 540 390 40 2' 'PAINT 540 390 6 2' \
  'ARC 320 60 40 0 180 4' 'TEXT 40 440 0 VYR TEST' 'END' >"$work/expected.vyr"
"$RENDER" -o "$work/render.png" "$work/expected.vyr"

# The picture in the window is the picture vyr-render draws.
window_shows "$work/render.png" || fail "the graphics window does not show the rendered picture"
screen 2-run

# The run wrote the normalised listing back: saved as, it is what vyr-render ran.
item_save_as
answer_dialog "$work/house"
wait_for_file "$work/house.vyr"
cmp -s "$work/house.vyr" "$work/expected.vyr" || fail "the saved program is not the normalised listing"
echo "ok: the graphics window shows what vyr-render draws"

# The picture saves, named after the program by the dialogs, hold the same bytes.
item_bmp
answer_dialog "$work/house"
wait_for_file "$work/house.bmp"
"$RENDER" -o "$work/render.bmp" "$work/house.vyr"
cmp -s "$work/house.bmp" "$work/render.bmp" || fail "the saved bitmap differs from vyr-render's"
item_jpg
answer_dialog "$work/house"
wait_for_file "$work/house.jpg"
"$RENDER" -o "$work/render.jpg" "$work/house.vyr"
cmp -s "$work/house.jpg" "$work/render.jpg" || fail "the saved JPEG differs from vyr-render's"
echo "ok: the saved pictures are vyr-render's"

# A failing run shows its numbered line in the error window.
printf 'rem\nline 10 10\nEND\n' >"$work/failing.txt"
type_program "$work/failing.txt"
menu_run
errors=$(window "ＶＹＲエラー")
screen 3-error
xdotool mousemove --window "$errors" 100 100 click 1
xdotool key ctrl+a ctrl+c
shown=$(clipboard_when "  2行：設定値が足りません")
[ "$shown" = "  2行：設定値が足りません" ] || fail "the error window shows \"$shown\""
rendered=$(printf 'rem\r\nline 10 10\r\nEND\r\n' | "$RENDER" - 2>&1 >/dev/null || true)
[ "$shown" = "$rendered" ] || fail "vyr-render reports \"$rendered\""
xdotool mousemove --window "$errors" 324 532 click 1
gone "ＶＹＲエラー"
echo "ok: the error window shows the failing line and its button closes it"

# Closing after a change offers save as; cancelling it still ends the program, also while
# the about box is open.
xdotool windowfocus --sync "$list"
item_version
window "ＶＹＲ" >/dev/null
screen 4-about
item_exit
dialog=$(window "名前を付けて保存")
xdotool windowfocus --sync "$dialog"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$vyr_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vyr_pid" 2>/dev/null && fail "vyr did not end"
status=0
wait "$vyr_pid" || status=$?
vyr_pid=""
[ "$status" -eq 0 ] || fail "vyr ended with status $status"
echo "ok: closing after a change offers save as and a cancel ends the program"
