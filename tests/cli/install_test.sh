#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install_test.sh BUILD_DIR: where cmake --install puts the help page (which names the
# samples' folder there), the samples, the desktop entry, the file type and the programs'
# icons in every size of the hicolor theme, and that it updates the MIME and desktop databases only for a
# direct install, not for a staged one (DESTDIR), which packages leave to the system.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/stage.log"
stage="$work/stage/usr/share"
for f in vyr/vyrhelp.htm vyr/examples/house.vyr applications/vyr.desktop mime/packages/vyr.xml; do
  [ -f "$stage/$f" ] || fail "a staged install has no share/$f"
done
[ ! -e "$stage/doc/vyr/examples" ] || fail "the samples are still under share/doc"
grep -qx 'Exec=vyr %f' "$stage/applications/vyr.desktop" || fail "the desktop entry does not pass the file"
grep -qx 'MimeType=text/x-vyr;' "$stage/applications/vyr.desktop" || fail "the desktop entry declares no file type"
! grep -q '^Path=' "$stage/applications/vyr.desktop" || fail "the desktop entry sets a working folder"
grep -q 'glob pattern="\*.vyr"' "$stage/mime/packages/vyr.xml" || fail "the file type has no *.vyr glob"
# Each program's icon in every size, drawn at that size.
for program in vyr huemix; do
  for size in 16 22 24 32 48 64 128 256; do
    icon="$stage/icons/hicolor/${size}x${size}/apps/$program.png"
    [ -f "$icon" ] || fail "a staged install has no share/icons/hicolor/${size}x${size}/apps/$program.png"
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is $(file -b "$icon")"
  done
done
# Installed, the help page names the samples' folder; beside them in the source tree it says
# "this folder".
grep -q '<code>/usr/share/vyr/examples/</code> には見本のプログラム' "$stage/vyr/vyrhelp.htm" ||
  fail "the staged help page does not name /usr/share/vyr/examples/"
! grep -q 'このフォルダには見本' "$stage/vyr/vyrhelp.htm" || fail "the staged help page says 'this folder'"
[ ! -e "$stage/mime/mime.cache" ] || fail "a staged install updated the MIME database"
[ ! -e "$stage/applications/mimeinfo.cache" ] || fail "a staged install updated the desktop database"
! grep -q 'Updating' "$work/stage.log" || fail "a staged install updated a database"

cmake --install "$build" --prefix "$work/direct" >"$work/direct.log"
direct="$work/direct/share"
grep -q "<code>$direct/vyr/examples/</code> には見本のプログラム" "$direct/vyr/vyrhelp.htm" ||
  fail "the help page installed to $work/direct does not name its samples' folder"
if command -v update-mime-database >/dev/null; then
  [ -f "$direct/mime/mime.cache" ] || fail "a direct install did not update the MIME database"
  grep -q 'text/x-vyr' "$direct/mime/types" || fail "the MIME database does not know text/x-vyr"
fi
if command -v update-desktop-database >/dev/null; then
  grep -qx 'text/x-vyr=vyr.desktop;' "$direct/applications/mimeinfo.cache" ||
    fail "the desktop database does not open text/x-vyr with vyr"
fi
echo "ok: staged and direct installs"
