# SPDX-License-Identifier: MIT
# The program list window of vyr, driven as a learner drives it: places on its menu bar, and
# typing a program. Sourced by an end-to-end script after x_session.sh; the caller sets `list`
# to the window's id and, on a scaled screen, `ratio` to the device pixel ratio.

# device X...: logical places or sizes in device pixels, rounded as Qt rounds them (halves
# away from zero); the places below are logical, so that they hold at any ratio.
device() {
  awk -v r="${ratio:-1}" 'BEGIN {
    for (i = 1; i < ARGC; i++) {
      v = ARGV[i] * r + 0.5
      f = int(v)
      if (f > v) f--
      printf "%s%d", (i > 1 ? " " : ""), f
    }
    print ""
  }' "$@"
}

# An item under a bar item is chosen with the arrow keys: Qt hands them to the menu that the
# click opened, in order, however slowly the menu comes up.
click() {
  local at
  at=$(device "$1" "$2")
  # shellcheck disable=SC2086 # the two numbers, as two words
  xdotool mousemove --window "$list" $at click 1
}
choose() {
  click "$1" 8
  local downs
  for downs in $(seq "$2"); do xdotool key Down; done
  xdotool key Return
}
menu_run() { click 87 8; }
item_open() { choose 30 1; }
item_save_as() { choose 30 3; }
item_exit() { choose 30 4; }
item_bmp() { choose 150 1; }
item_jpg() { choose 150 2; }
item_version() { choose 268 1; }

# Types the file's lines into the list in place of its text; a line end is Return whether it
# is LF or, as in a program file, CR LF.
type_program() {
  click 150 200
  xdotool key ctrl+a
  local line
  while IFS= read -r line; do
    xdotool type --delay 2 -- "${line%$'\r'}"
    xdotool key Return
  done <"$1"
}
