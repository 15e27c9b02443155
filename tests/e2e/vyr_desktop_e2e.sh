#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs on a plain desktop (Xvfb and openbox, no desktop environment):
#
#   vyr_desktop_e2e.sh icons VYR VYR_ICON HUEMIX HUEMIX_ICON
#       each of vyr's four windows (list, graphics, error, about) and huemix's window
#       carries its program's icon: _NET_WM_ICON at the PNG's size is that PNG, pixel for
#       pixel;
#   vyr_desktop_e2e.sh xdg-open VYR DESKTOP_FILE MIME_XML
#       with the build tree's desktop entry and file type known (a private XDG_DATA_HOME)
#       and the build tree's vyr on the path, `xdg-open FILE.vyr` starts vyr with the file's
#       text in the list, as a double click in a file manager does.
set -euo pipefail
mode=$1
shift
here=$(dirname "$(realpath "$0")")
# shellcheck source=x_session.sh
. "$here/x_session.sh"
# shellcheck source=vyr_list.sh
. "$here/vyr_list.sh"

work=$(mktemp -d)
trap finish EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state"
mkdir -p "$HOME"
cd "$HOME"
unset QT_QPA_PLATFORM
start_x 1280x1024x24 openbox

carries() {  # carries CAPTION ID ICON
  local why
  why=$(/usr/bin/python3 "$here/wm_icon.py" "$2" "$3") || fail "the window \"$1\" does not carry $3: $why"
  echo "ok: the window \"$1\" carries its program's icon"
}

case "$mode" in
  icons)
    VYR=$(realpath "$1") VYR_ICON=$(realpath "$2") HUEMIX=$(realpath "$3") HUEMIX_ICON=$(realpath "$4")
    # A program whose run fails, so that the error window shows.
    printf 'REM\r\nLINE 10 10\r\nEND\r\n' >failing.vyr
    "$VYR" failing.vyr &
    vyr_pid=$!
    list=$(window "VYRリスト" "$vyr_pid")
    graphics=$(window "VYRグラフィック" "$vyr_pid")
    xdotool windowfocus --sync "$list"
    menu_run
    errors=$(window "ＶＹＲエラー" "$vyr_pid")
    xdotool windowfocus --sync "$list"
    item_version
    about=$(window "ＶＹＲ" "$vyr_pid")
    carries "VYRリスト" "$list" "$VYR_ICON"
    carries "VYRグラフィック" "$graphics" "$VYR_ICON"
    carries "ＶＹＲエラー" "$errors" "$VYR_ICON"
    carries "ＶＹＲ" "$about" "$VYR_ICON"
    kill "$vyr_pid"
    wait "$vyr_pid" 2>/dev/null || true

    "$HUEMIX" &
    huemix_pid=$!
    carries "Huemix" "$(window "Huemix" "$huemix_pid")" "$HUEMIX_ICON"
    ;;
  xdg-open)
    VYR=$(realpath "$1") DESKTOP_FILE=$(realpath "$2") MIME_XML=$(realpath "$3")
    command -v mimetype >/dev/null || fail "mimetype (libfile-mimeinfo-perl) is missing: run scripts/setup.sh as root"
    export XDG_DATA_HOME="$work/data"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/mime/packages"
    cp "$DESKTOP_FILE" "$XDG_DATA_HOME/applications/vyr.desktop"
    cp "$MIME_XML" "$XDG_DATA_HOME/mime/packages/vyr.xml"
    update-mime-database "$XDG_DATA_HOME/mime"
    update-desktop-database -q "$XDG_DATA_HOME/applications"
    # The entry runs "vyr %f": the build tree's vyr comes first on the path.
    export PATH="$(dirname "$VYR"):$PATH"
    # A program's file is text to file(1); only its name tells it is a VYR program.
    printf 'REM XDGOPEN\r\nCIRCLE 320 240 100 2\r\nEND\r\n' >house.vyr
    [ "$(mimetype --brief house.vyr)" = text/x-vyr ] || fail "mimetype says house.vyr is $(mimetype --brief house.vyr)"
    # A plain window-manager session: no desktop environment for xdg-utils to hand over to.
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
      -u XDG_SESSION_DESKTOP xdg-open house.vyr >"$work/xdg-open.log" 2>&1 &
    list=$(window "VYRリスト") || fail "xdg-open started no vyr: $(cat "$work/xdg-open.log")"
    # The list holds the file: select it all and copy it.
    xdotool windowfocus --sync "$list"
    click 150 200
    xdotool key ctrl+a ctrl+c
    text=""
    for _ in $(seq 50); do
      text=$(xclip -o -selection clipboard 2>/dev/null || true)
      [[ "$text" == *"REM XDGOPEN"* ]] && break
      sleep 0.2
    done
    [[ "$text" == *"REM XDGOPEN"* ]] || fail "the list does not hold house.vyr's text: '$text'"
    [[ "$text" == *"CIRCLE 320 240 100 2"* ]] || fail "the list does not hold house.vyr's text: '$text'"
    echo "ok: xdg-open house.vyr starts vyr with the file's text in the list"
    # xdg-open's vyr is no job of this script: it ends by the process id its window gives.
    kill "$(xdotool getwindowpid "$list")"
    gone "VYRリスト"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
