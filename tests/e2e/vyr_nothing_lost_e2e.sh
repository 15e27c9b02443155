#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the real vyr in an X server of its own, as a learner would:
#
#   failing-line  a run that fails marks its line in the list, #FFC8C8 across every display
#                 row of that line and nowhere else, scrolled into view without moving the
#                 caret; the mark goes with the next change of the text.
#   recovery      a listing thrown away with unsaved changes (an open, a close with the save
#                 dialog cancelled, SIGTERM, SIGHUP) is first copied, byte for byte, to
#                 $XDG_STATE_HOME/vyr/recovered/YYYYMMDD-HHMMSS-NAME.vyr.
#   snapshot      while the listing has unsaved changes its snapshot is in the recovery folder
#                 (written within seconds of the typing), and SIGKILL leaves it there as a
#                 copy; the next start removes a half-written new file; a save removes it.
#   keyboard      the menus without a mouse: Alt alone or F10 takes the keyboard to the menu
#                 bar (F10 with no menu open), the arrows and Enter choose a command; Alt+F
#                 types nothing; Enter closes the about box.
#   alt-tab       Alt+Tab to another program's window and back leaves the list taking the
#                 keys and nothing of the Alt on the menu bar.
#
#   vyr_nothing_lost_e2e.sh [--window-manager] VYR failing-line|recovery|snapshot|keyboard|alt-tab [SCREENS]
#
# With --window-manager the session has a real window manager (openbox), as a desktop has.
# SCREENS, when given, is a folder that keeps a screenshot at each step.
set -euo pipefail
wm=""
if [ "${1:-}" = --window-manager ]; then
  wm=openbox
  shift
fi
VYR=$(realpath "$1")
MODE=$2
SCREENS=${3:-}
[ -z "$SCREENS" ] || mkdir -p "$SCREENS"
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert
MARK='#FFC8C8'

# shellcheck source=x_session.sh
. "$(dirname "$(realpath "$0")")/x_session.sh"
# shellcheck source=vyr_list.sh
. "$(dirname "$(realpath "$0")")/vyr_list.sh"

work=$(mktemp -d)
# A vyr that a failure leaves running is killed outright: asked to end, it would first copy
# its listing, as this test makes it do.
end_signal=KILL
trap finish EXIT

start_x 1280x1024x24 "$wm"
export XDG_STATE_HOME="$work/state"
recovered="$XDG_STATE_HOME/vyr/recovered"

# Answers the file dialog of this caption with a full path.
answer_dialog() {
  local dialog
  dialog=$(window "$1")
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 2 -- "$2"
  xdotool key Return
  gone "$1"
}

screen() {
  [ -z "$SCREENS" ] || "$IMPORT" -window root "$SCREENS/$MODE-$1.png"
}

start_vyr() {
  "$VYR" &
  vyr_pid=$!
  graphics=$(window "VYRグラフィック")
  list=$(window "VYRリスト")
  xdotool windowfocus --sync "$list"
}

# Waits (at most ten seconds) for vyr to end and sets status to its exit status.
ended() {
  for _ in $(seq 100); do kill -0 "$vyr_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vyr_pid" 2>/dev/null && fail "vyr did not end"
  status=0
  wait "$vyr_pid" || status=$?
  vyr_pid=""
}

# How many pixels of the picture have the mark's colour.
mark_pixels() {
  "$CONVERT" "$1" -fill black +opaque "$MARK" -fill white -opaque "$MARK" -format '%[fx:round(mean*w*h)]' info:
}

# The marked pixels of the program list window: "WIDTHxHEIGHT+LEFT+TOP COUNT", the box
# around every pixel of the mark's colour and how many there are; "none" when there is none.
# Waits (at most five seconds) until the window shows the mark when $1 is "shown", or no
# mark when it is "none".
marked() {
  local box count
  for _ in $(seq 25); do
    "$IMPORT" -window "$list" "$work/list.png"
    "$CONVERT" "$work/list.png" -fill black +opaque "$MARK" -fill white -opaque "$MARK" "$work/mask.png"
    count=$("$CONVERT" "$work/mask.png" -format '%[fx:round(mean*w*h)]' info:)
    if [ "$count" -eq 0 ]; then
      box=none
    else
      box="$("$CONVERT" "$work/mask.png" -format '%@' info:) $count"
    fi
    if [ "$1" = none ] && [ "$box" = none ]; then break; fi
    if [ "$1" = shown ] && [ "$box" != none ]; then break; fi
    sleep 0.2
  done
  echo "$box"
}

# Checks that the marked pixels form one band, across the list's whole width from its left
# frame to its scroll bar, and gives its box as "LEFT TOP WIDTH HEIGHT".
solid_band() {
  local found=$1
  [ "$found" != none ] || fail "no line is marked"
  local box=${found% *} count=${found#* }
  local width=${box%%x*} rest=${box#*x}
  local height=${rest%%+*} left=${rest#*+}
  local top=${left#*+}
  left=${left%%+*}
  # Letters are drawn over the mark; its edges, where no letter reaches, are solid.
  local edges left_edge right_edge
  left_edge=$("$CONVERT" "$work/mask.png" -crop "3x$height+$left+$top" +repage -format '%[fx:round(mean*w*h)]' info:)
  right_edge=$("$CONVERT" "$work/mask.png" -crop "3x$height+$((left + width - 3))+$top" +repage \
    -format '%[fx:round(mean*w*h)]' info:)
  edges=$((left_edge + right_edge))
  [ "$edges" -eq $((6 * height)) ] || fail "the mark $box is not solid at its edges ($edges of $((6 * height)) pixels)"
  [ "$count" -le $((width * height)) ] || fail "the mark $box holds $count pixels"
  # Nowhere else on the screen either, but for the error window, whose red letters on white
  # are smoothed through that colour too.
  local screen_count error_count=0 errors
  "$IMPORT" -window root "$work/root.png"
  screen_count=$(mark_pixels "$work/root.png")
  errors=$(xdotool search --onlyvisible --name '^ＶＹＲエラー$' 2>/dev/null | tail -n1 || true)
  if [ -n "$errors" ]; then
    "$IMPORT" -window "$errors" "$work/errors.png"
    error_count=$(mark_pixels "$work/errors.png")
  fi
  [ "$screen_count" -eq $((count + error_count)) ] ||
    fail "the screen shows $screen_count pixels of the mark, the list $count and the error window $error_count"
  # The list is 357 pixels wide: its frame on the left, and the scroll bar on the right.
  [ "$left" -le 3 ] || fail "the mark starts at x = $left, not at the list's left edge"
  [ "$width" -ge 320 ] || fail "the mark is only $width pixels wide"
  # Right of the mark is the scroll bar, not the list's background, which the last column
  # of the list shows on an unmarked row (no letter reaches it).
  local base right outside=$((top + height + 2))
  [ "$outside" -lt 480 ] || outside=$((top - 3))
  base=$("$CONVERT" "$work/list.png" -format "%[hex:p{$((left + width - 1)),$outside}]" info:)
  right=$("$CONVERT" "$work/list.png" -format "%[hex:p{$((left + width)),$((top + height / 2))}]" info:)
  [ "$right" != "$base" ] || fail "the mark stops short of the scroll bar"
  echo "$left $top $width $height"
}

failing_line() {
  start_vyr
  # Line 3 fails: one display row marked.
  printf 'REM %s\n' 1 2 >"$work/a.txt"
  echo 'LINE 1 1' >>"$work/a.txt"
  printf 'REM %s\n' 4 5 6 7 8 9 10 >>"$work/a.txt"
  type_program "$work/a.txt"
  [ "$(marked none)" = none ] || fail "a line is marked before any run"
  menu_run
  window "ＶＹＲエラー" >/dev/null
  band=$(solid_band "$(marked shown)")
  read -r _ top3 _ row <<<"$band"
  screen 1-line-3
  # The same list failing at line 8: the mark is five rows further down, one row high.
  sed -e 's/^LINE 1 1$/REM 3/' -e 's/^REM 8$/LINE 1 1/' "$work/a.txt" >"$work/b.txt"
  type_program "$work/b.txt"
  [ "$(marked none)" = none ] || fail "the mark stayed after the list changed"
  menu_run
  band=$(solid_band "$(marked shown)")
  read -r _ top8 _ height <<<"$band"
  screen 2-line-8
  [ "$height" -eq "$row" ] || fail "line 8's mark is $height pixels high, line 3's $row"
  [ "$top8" -eq $((top3 + 5 * row)) ] || fail "line 8's mark is at y = $top8, line 3's at $top3 (rows of $row)"
  echo "ok: the failing line is marked, full width, at its place, and nowhere else ($row pixels a row)"

  # A line that wraps to three display rows is marked on all three.
  { echo 'REM'; echo "BOGUS $(printf 'X%.0s' $(seq 120))"; echo 'REM'; } >"$work/c.txt"
  type_program "$work/c.txt"
  menu_run
  band=$(solid_band "$(marked shown)")
  read -r _ top2 _ height <<<"$band"
  screen 3-wrapped
  [ "$height" -eq $((3 * row)) ] || fail "the wrapped line's mark is $height pixels high, not three rows"
  [ "$top2" -eq $((top3 - row)) ] || fail "the wrapped line 2's mark is at y = $top2"
  echo "ok: every display row of a wrapped line is marked"

  # Out of sight: the caret at the top, line 50 fails; the list scrolls to it, the caret stays.
  printf 'REM %s\n' $(seq 49) >"$work/d.txt"
  echo 'LINE 1 1' >>"$work/d.txt"
  printf 'REM %s\n' $(seq 51 60) >>"$work/d.txt"
  type_program "$work/d.txt"
  xdotool key ctrl+Home
  [ "$(marked none)" = none ] || fail "a line is marked before the run"
  menu_run
  band=$(solid_band "$(marked shown)")
  read -r _ _ _ height <<<"$band"
  screen 4-scrolled
  [ "$height" -eq "$row" ] || fail "line 50's mark is $height pixels high"
  # Typing goes where the caret was, and takes the mark away. Under a window manager the
  # error window shown by the run has the focus: the learner goes back to the list first.
  xdotool windowactivate --sync "$list" 2>/dev/null || xdotool windowfocus --sync "$list"
  xdotool key Z
  [ "$(marked none)" = none ] || fail "the mark stayed after typing"
  item_save_as
  answer_dialog "名前を付けて保存" "$work/scrolled"
  for _ in $(seq 100); do [ -s "$work/scrolled.vyr" ] && break; sleep 0.1; done
  [ "$(head -c 7 "$work/scrolled.vyr")" = "ZREM 1"$'\r' ] || fail "the caret moved: $(head -c 20 "$work/scrolled.vyr")"
  echo "ok: a failing line out of sight is scrolled into view, the caret stays, and a change takes the mark away"
  item_exit
  ended
  [ "$status" -eq 0 ] || fail "vyr ended with status $status"
}

# The one new copy in the recovery folder, whose name must be YYYYMMDD-HHMMSS-NAME.vyr, or
# YYYYMMDD-HHMMSS-NAME-N.vyr where an earlier copy of the same second took that name.
new_copy() {
  local name=$1 before=$2 copy
  copy=$(comm -13 <(printf '%s\n' "$before") <(ls "$recovered" 2>/dev/null) || true)
  [ "$(printf '%s\n' "$copy" | grep -c .)" -eq 1 ] || fail "not one new copy, but: $copy"
  [[ "$copy" =~ ^[0-9]{8}-[0-9]{6}-${name}(-[0-9]+)?\.vyr$ ]] || fail "the copy is named $copy"
  echo "$recovered/$copy"
}

recovery() {
  # SIGTERM and SIGHUP: the copy is kept and the program ends as the signal ends it.
  local signal before copy
  for signal in TERM HUP; do
    start_vyr
    printf 'rem kept at %s\nline 0 0 9 9 1\n' "$signal" >"$work/p.txt"
    type_program "$work/p.txt"
    # X events are handled in order: once the about box is up, every key has been typed.
    item_version
    window "ＶＹＲ" >/dev/null
    before=$(ls "$recovered" 2>/dev/null || true)
    kill -"$signal" "$vyr_pid"
    ended
    # Ended by the signal itself, as without a handler: the shell reports 128 + its number.
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "vyr ended with status $status on SIG$signal"
    copy=$(new_copy noname "$before")
    printf 'rem kept at %s\r\nline 0 0 9 9 1\r\n' "$signal" | cmp -s - "$copy" || fail "the copy at SIG$signal differs"
    echo "ok: SIG$signal keeps the listing in $copy and ends vyr"
  done

  # An open over changes keeps the listing first, named after the program it came from.
  start_vyr
  printf 'REM THE HOUSE\r\n' >"$work/house.vyr"
  printf 'REM OTHER\r\n' >"$work/other.vyr"
  item_open
  answer_dialog "開く" "$work/house.vyr"
  printf 'REM CHANGED HOUSE\n' >"$work/p.txt"
  type_program "$work/p.txt"
  before=$(ls "$recovered")
  item_open
  answer_dialog "開く" "$work/other.vyr"
  for _ in $(seq 50); do [ "$(ls "$recovered" | wc -l)" -gt "$(printf '%s\n' "$before" | wc -l)" ] && break; sleep 0.1; done
  copy=$(new_copy house "$before")
  printf 'REM CHANGED HOUSE\r\n' | cmp -s - "$copy" || fail "the copy at the open differs"
  screen 1-opened
  echo "ok: an open over changes keeps the listing in $copy"

  # A close with the save dialog cancelled keeps it and ends the program.
  printf 'REM CHANGED OTHER\n' >"$work/p.txt"
  type_program "$work/p.txt"
  before=$(ls "$recovered")
  item_exit
  dialog=$(window "名前を付けて保存")
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  ended
  [ "$status" -eq 0 ] || fail "vyr ended with status $status after the cancel"
  copy=$(new_copy other "$before")
  printf 'REM CHANGED OTHER\r\n' | cmp -s - "$copy" || fail "the copy at the close differs"
  echo "ok: a close with the dialog cancelled keeps the listing in $copy and ends vyr"

  # Nothing changed: nothing is kept.
  start_vyr
  before=$(ls "$recovered")
  kill -TERM "$vyr_pid"
  ended
  [ "$(ls "$recovered")" = "$before" ] || fail "a copy was kept of an unchanged listing"
  echo "ok: an unchanged listing is not copied"
}

# Boxes of the menu bar's first two titles in the list window, "WIDTHxHEIGHT+LEFT+TOP".
FILE_TITLE=40x12+10+3
RUN_TITLE=40x12+67+3

# The pixels of a box of the list window, as a signature.
box_pixels() {
  "$IMPORT" -window "$list" "$work/box.png"
  "$CONVERT" "$work/box.png" -crop "$1" +repage -format '%#' info:
}

# box_becomes BOX = | != SIGNATURE: waits (at most five seconds) until the box's pixels are,
# or are no longer, the ones of the signature.
box_becomes() {
  for _ in $(seq 50); do
    if [ "$2" = "=" ]; then [ "$(box_pixels "$1")" = "$3" ] && return 0; fi
    if [ "$2" = "!=" ]; then [ "$(box_pixels "$1")" != "$3" ] && return 0; fi
    sleep 0.1
  done
  return 1
}

# The windows vyr shows, its menus among them.
shown_windows() {
  xdotool search --onlyvisible --pid "$vyr_pid" 2>/dev/null | sort | tr '\n' ' '
}

# Waits (at most ten seconds) until the window manager has given this window the keyboard.
active_is() {
  for _ in $(seq 100); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Waits (at most thirty seconds: the snapshot is due two seconds after the last key, but the
# machine may be busy) until the recovery folder holds exactly one file with these bytes,
# and prints its path.
snapshot_of() {
  local bytes=$1 file
  for _ in $(seq 300); do
    file=$(ls "$recovered" 2>/dev/null | grep -vxF -f <(printf '%s\n' "${2:-}") || true)
    if [ -n "$file" ] && [ "$(printf '%s\n' "$file" | wc -l)" -eq 1 ] && printf '%s' "$bytes" | cmp -s - "$recovered/$file"; then
      echo "$recovered/$file"
      return 0
    fi
    sleep 0.1
  done
  fail "no snapshot of the listing in $recovered: $(ls "$recovered" 2>/dev/null | tr '\n' ' ')"
}

snapshot() {
  local copy before
  start_vyr
  printf 'rem typed before the crash\nline 0 0 9 9 1\n' >"$work/p.txt"
  type_program "$work/p.txt"
  copy=$(snapshot_of $'rem typed before the crash\r\nline 0 0 9 9 1\r\n')
  [[ "$(basename "$copy")" =~ ^[0-9]{8}-[0-9]{6}-noname\.vyr$ ]] || fail "the snapshot is named $copy"
  screen 1-snapshot
  kill -KILL "$vyr_pid"
  ended
  [ "$status" -eq 137 ] || fail "vyr ended with status $status on SIGKILL"
  printf 'rem typed before the crash\r\nline 0 0 9 9 1\r\n' | cmp -s - "$copy" || fail "the snapshot changed at SIGKILL"
  echo "ok: after SIGKILL the typed listing is in $copy"

  # What a crash in the middle of a write leaves, a hidden new file that no editor writes
  # any more, is gone once the next editor has started.
  leftover="$recovered/.20201216-170509-garden.vyr.new"
  printf 'rem half' >"$leftover"
  touch -d '2020-12-16 17:05:09' "$leftover"
  # A save removes the snapshot: only the one the killed editor left stays.
  before=$(ls "$recovered")
  start_vyr
  for _ in $(seq 100); do [ -e "$leftover" ] || break; sleep 0.1; done
  [ ! -e "$leftover" ] || fail "the new file a crash left is still there"
  echo "ok: the next start removes the new file a crash left"
  printf 'rem saved\n' >"$work/p.txt"
  type_program "$work/p.txt"
  snapshot_of $'rem saved\r\n' "$before" >/dev/null
  item_save_as
  answer_dialog "名前を付けて保存" "$work/saved"
  for _ in $(seq 100); do [ "$(ls "$recovered")" = "$before" ] && break; sleep 0.1; done
  [ "$(ls "$recovered")" = "$before" ] || fail "the snapshot stayed after the save: $(ls "$recovered" | tr '\n' ' ')"
  printf 'rem saved\r\n' | cmp -s - "$work/saved.vyr" || fail "the save wrote $(cat -A "$work/saved.vyr")"
  echo "ok: a save removes the snapshot"
  item_exit
  ended
  [ "$status" -eq 0 ] || fail "vyr ended with status $status"
}

keyboard() {
  start_vyr
  printf 'LINE 1 1\n' >"$work/p.txt"
  type_program "$work/p.txt"
  # Alt with a letter is no character of the program.
  xdotool key alt+f alt+shift+g ctrl+f
  # Alt alone, then right to the run command, Enter: the run fails at the line typed.
  xdotool key alt
  xdotool key Right Return
  window "ＶＹＲエラー" >/dev/null
  screen 1-run-from-the-keyboard
  echo "ok: Alt alone, an arrow and Enter run the program"
  xdotool windowactivate --sync "$list" 2>/dev/null || xdotool windowfocus --sync "$list"
  # F10 highlights the first title and opens no menu; Right moves the highlight along the
  # bar, still with no menu; Left, then Down opens the file menu at its first item, and the
  # third is the save as.
  local shown file_title run_title
  shown=$(shown_windows)
  file_title=$(box_pixels "$FILE_TITLE")
  run_title=$(box_pixels "$RUN_TITLE")
  xdotool key F10
  box_becomes "$FILE_TITLE" != "$file_title" || fail "F10 did not highlight the first title"
  screen 2-f10
  [ "$(shown_windows)" = "$shown" ] || fail "F10 opened a menu: windows $(shown_windows), before $shown"
  xdotool key Right
  box_becomes "$RUN_TITLE" != "$run_title" || fail "Right did not move the highlight along the bar"
  box_becomes "$FILE_TITLE" = "$file_title" || fail "Right left the first title highlighted"
  [ "$(shown_windows)" = "$shown" ] || fail "Right opened a menu: windows $(shown_windows), before $shown"
  xdotool key Left Down
  for _ in $(seq 50); do [ "$(shown_windows)" != "$shown" ] && break; sleep 0.1; done
  [ "$(shown_windows)" != "$shown" ] || fail "Down opened no menu"
  screen 3-f10-down
  xdotool key Down Down Return
  answer_dialog "名前を付けて保存" "$work/typed"
  for _ in $(seq 100); do [ -s "$work/typed.vyr" ] && break; sleep 0.1; done
  printf 'LINE 1 1\r\n' | cmp -s - "$work/typed.vyr" || fail "the list holds $(cat -A "$work/typed.vyr")"
  echo "ok: F10 highlights the first title with no menu open, the arrows move along the bar, Down opens the menu and Enter saves; Alt+F, Alt+Shift+G and Ctrl+F typed nothing"
  # The about box from the help menu, the bar's last item; Enter closes it. The list takes
  # the keyboard back with a click, as the learner's would.
  xdotool windowactivate --sync "$list" 2>/dev/null || xdotool windowfocus --sync "$list"
  click 150 200
  xdotool key alt
  xdotool key Right Right Right Right Return Return
  window "ＶＹＲ" >/dev/null
  screen 4-about
  xdotool key Return
  gone "ＶＹＲ"
  echo "ok: the about box from the keyboard, closed by Enter"
  xdotool windowactivate --sync "$list" 2>/dev/null || xdotool windowfocus --sync "$list"
  item_exit
  ended
  [ "$status" -eq 0 ] || fail "vyr ended with status $status"
}

# Alt+Tab away to another program's window and back, as the window manager does it: the
# list still takes the keys, nothing of the Alt is left on the menu bar, and nothing was typed.
alt_tab() {
  start_vyr
  printf 'REM A\n' >"$work/p.txt"
  type_program "$work/p.txt"
  local other file_title
  xmessage -title "other program" "another program" &
  other=$(window "other program")
  # The last two windows to have had the keyboard: Alt+Tab goes from one to the other.
  xdotool windowactivate --sync "$other"
  xdotool windowactivate --sync "$list"
  file_title=$(box_pixels "$FILE_TITLE")
  xdotool key alt+Tab
  active_is "$other" || fail "Alt+Tab did not go to the other window"
  screen 1-away
  xdotool key alt+Tab
  active_is "$list" || fail "Alt+Tab did not come back to the list"
  screen 2-back
  # Painted as before: no title highlighted.
  [ "$(box_pixels "$FILE_TITLE")" = "$file_title" ] || fail "the menu bar shows a title highlighted after Alt+Tab"
  xdotool type --delay 2 -- "Z"
  xdotool key Return
  # Alt alone then takes the bar at once, as if Alt+Tab had never been.
  xdotool key alt
  box_becomes "$FILE_TITLE" != "$file_title" || fail "Alt alone after Alt+Tab did not highlight the first title"
  xdotool key Escape
  box_becomes "$FILE_TITLE" = "$file_title" || fail "Esc left the first title highlighted"
  item_save_as
  answer_dialog "名前を付けて保存" "$work/typed"
  for _ in $(seq 100); do [ -s "$work/typed.vyr" ] && break; sleep 0.1; done
  printf 'REM A\r\nZ\r\n' | cmp -s - "$work/typed.vyr" || fail "the list holds $(cat -A "$work/typed.vyr")"
  echo "ok: after Alt+Tab away and back the list takes the keys, the bar is as it was and nothing was typed"
  item_exit
  ended
  [ "$status" -eq 0 ] || fail "vyr ended with status $status"
}

mkdir "$work/cwd"
cd "$work/cwd"
case "$MODE" in
  failing-line) failing_line ;;
  recovery) recovery ;;
  snapshot) snapshot ;;
  keyboard) keyboard ;;
  alt-tab) alt_tab ;;
  *) fail "unknown mode $MODE" ;;
esac
