#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vyr's windows on a desktop's screen, in an X server of their own.
#
#   vyr_screen_e2e.sh frames VYR
#     Each window's outer corner, frame included, is at its place, and the error window's
#     outer size is 399 x 594 at its first showing, under a real window manager (openbox) and
#     with none; a size the user gives the error window stays at its next showing.
#   vyr_screen_e2e.sh scaled RATIO VYR VYR_RENDER
#     At that device pixel ratio (QT_SCALE_FACTOR) the windows take their scaled places, and
#     the graphics window and the about box show their pictures as pixels: device pixel
#     (u, v) shows picture pixel (u / RATIO, v / RATIO) rounded down, the graphics window's
#     picture being what vyr-render draws.
#
# Prints what it measured. Exits 0 on success, 1 on failure, 77 when Pillow is missing.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=x_session.sh
. "$here/x_session.sh"
# shellcheck source=vyr_list.sh
. "$here/vyr_list.sh"
PYTHON=/usr/bin/python3 # the system's, which has Pillow (python3-pil)
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert

mode=$1
shift
ratio=1
if [ "$mode" = scaled ]; then
  ratio=$1
  shift
fi
VYR=$(realpath "$1")
RENDER=${2:+$(realpath "$2")}

work=$(mktemp -d)
trap finish EXIT

start_vyr() {
  mkdir -p "$work/cwd"
  (cd "$work/cwd" && exec "$VYR") &
  vyr_pid=$!
  graphics=$(window "VYRグラフィック")
  list=$(window "VYRリスト")
}

stop_vyr() {
  kill "$vyr_pid" 2>/dev/null || true
  wait "$vyr_pid" 2>/dev/null || true
  vyr_pid=""
}

# expect_frame NAME ID X Y [WIDTH HEIGHT]: waits (at most five seconds, while the window
# manager settles the window) until the outer rectangle is at X, Y (and of that size).
expect_frame() {
  local name=$1 id=$2 want="$3 $4" got
  for _ in $(seq 50); do
    got=$(frame "$id")
    read -r gx gy gw gh <<<"$got"
    if [ "$gx $gy" = "$want" ] && { [ $# -lt 6 ] || [ "$gw $gh" = "$5 $6" ]; }; then
      echo "  $name: outer corner $gx, $gy, outer size $gw x $gh"
      return 0
    fi
    sleep 0.1
  done
  fail "$name: outer rectangle $got, not at $want${5:+ of $5 x $6}"
}

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}'; }

frames() {
  local wm=$1
  echo "${wm:-no window manager}:"
  start_x 1280x1024x24 "$wm"
  start_vyr
  item_version
  local about errors
  about=$(window "ＶＹＲ")
  printf 'line 1\n' >"$work/failing.txt"
  type_program "$work/failing.txt"
  menu_run
  errors=$(window "ＶＹＲエラー")
  expect_frame FormM "$list" 745 96
  expect_frame FormG "$graphics" 19 181
  expect_frame FormA "$about" 554 423
  expect_frame FormE "$errors" 315 214 399 594
  [ "$(client_size "$graphics")" = "641 481" ] || fail "FormG's client area is $(client_size "$graphics")"
  [ "$(client_size "$about")" = "244 128" ] || fail "FormA's client area is $(client_size "$about")"

  # The user's size stays: closed with its button and shown again by a failing run.
  xdotool windowsize "$errors" 500 600
  for _ in $(seq 50); do [ "$(client_size "$errors")" = "500 600" ] && break; sleep 0.1; done
  [ "$(client_size "$errors")" = "500 600" ] || fail "the error window did not take the user's size"
  xdotool mousemove --window "$errors" 324 532 click 1
  gone "ＶＹＲエラー"
  xdotool windowfocus --sync "$list"
  menu_run
  errors=$(window "ＶＹＲエラー")
  sleep 0.5
  [ "$(client_size "$errors")" = "500 600" ] || fail "shown again, the error window is $(client_size "$errors")"
  echo "  FormE shown again keeps the user's size: client area $(client_size "$errors" | tr ' ' x)"
  stop_vyr
  stop_x
}

scaled() {
  "$PYTHON" -c "import PIL" 2>/dev/null || { echo "SKIP: Pillow (python3-pil) is missing"; exit 77; }
  echo "device pixel ratio $ratio:"
  start_x 2560x1600x24
  export QT_SCALE_FACTOR=$ratio
  start_vyr
  expect_frame FormM "$list" $(device 745 96)
  expect_frame FormG "$graphics" $(device 19 181)

  local program=("circle 320 240 100 2" "paint 320 240 6 2" "line 0 0 640 480 4" "arc 500 100 60 0 270 1"
    "text 40 440 0 VYR TEST" "END")
  printf '%s\r\n' "${program[@]}" >"$work/program.vyr"
  "$RENDER" -o "$work/render.png" "$work/program.vyr"
  type_program "$work/program.vyr"
  menu_run
  local shown=""
  for _ in $(seq 50); do
    "$IMPORT" -window "$graphics" "$work/graphics.png"
    if shown=$("$PYTHON" "$here/pixels.py" same "$work/graphics.png" "$work/render.png" "$ratio"); then break; fi
    sleep 0.2
  done || true
  "$PYTHON" "$here/pixels.py" same "$work/graphics.png" "$work/render.png" "$ratio" >/dev/null ||
    fail "the graphics window does not show vyr-render's picture as pixels: $shown"
  echo "  FormG, $(identify -format '%w x %h' "$work/graphics.png") device pixels: $shown"

  item_version
  local about
  about=$(window "ＶＹＲ")
  "$CONVERT" "$here/../../vyr/resources/vyr.xpm" "$work/about-picture.png"
  for _ in $(seq 50); do
    "$IMPORT" -window "$about" "$work/about.png"
    if shown=$("$PYTHON" "$here/pixels.py" find "$work/about.png" "$work/about-picture.png" "$ratio"); then break; fi
    sleep 0.2
  done || true
  "$PYTHON" "$here/pixels.py" find "$work/about.png" "$work/about-picture.png" "$ratio" >/dev/null ||
    fail "the about box does not show its picture as pixels"
  echo "  FormA's picture, 32 x 32 at $ratio: $shown"
  stop_vyr
  stop_x
}

case $mode in
  frames)
    frames ""
    frames openbox
    ;;
  scaled) scaled ;;
  *) fail "unknown mode $mode" ;;
esac
echo "PASS"
