#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages as a school's technician meets them, on this machine (as root):
#  1. purge any earlier install of vyr, vyr-render, huemix and vyr-web (and again on exit,
#     whatever happens);
#  2. build the packages and the repository (scripts/package.sh), and check them with lintian;
#  3. install them with apt-get from the repository through a file: source;
#  4. run the installed programs by their full paths: vyr-render draws a sample, vyr and
#     huemix show their windows in an X server, .vyr files open with vyr, and the page of
#     vyr-web starts in chromium from where the package put it;
#  5. build the repository once more with the version raised by one in its last place, and
#     check that apt-get upgrade takes it;
#  6. purge, and check that nothing of the packages is left.
# apt-get sees only the school's repository (its own source list, lists and cache), so the
# system's own package lists are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
# The X server the programs show their windows in, the wait for a window, and finish.
# shellcheck source=tests/e2e/x_session.sh
. tests/e2e/x_session.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "package-check.sh: run as root (it installs and purges packages)" >&2
  exit 2
fi

packages=(vyr huemix vyr-render vyr-web)
work=$(mktemp -d /tmp/vyr-package-check.XXXXXX)
export DEBIAN_FRONTEND=noninteractive

installed_packages() {
  local p
  for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^.[^n]'; then echo "$p"; fi
  done
}

purge() {
  local present
  present=$(installed_packages)
  if [ -n "$present" ]; then
    # shellcheck disable=SC2086
    apt-get -q -o DPkg::Lock::Timeout=600 purge -y $present
  fi
}

trap 'finish purge' EXIT

# apt-get with the school's one source line and nothing else.
school_apt() {
  apt-get -q \
    -o Dir::Etc::SourceList="$work/vyr.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" \
    -o DPkg::Lock::Timeout=600 "$@"
}

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

echo "== purge any earlier install"
purge
[ -z "$(installed_packages)" ] || fail "an earlier install could not be purged"

echo "== build the packages and the repository"
bash scripts/package.sh
version=$(sed -n 's/^project(vyr VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for p in "${packages[@]}"; do
  arch=amd64
  [ "$p" != vyr-web ] || arch=all
  [ -f "build/packages/${p}_${version}_${arch}.deb" ] || fail "build/packages/${p}_${version}_${arch}.deb is missing"
done
! dpkg-deb -f "build/packages/vyr-web_${version}_all.deb" Depends | grep -qi qt || fail "vyr-web depends on Qt"
for f in Packages Packages.gz Release; do
  [ -s "build/packages/repo/$f" ] || fail "the repository has no $f"
done

echo "== lintian"
lintian --tag-display-limit 0 --fail-on error build/packages/*.deb 2>&1 | grep -v 'root privileges' || true
lintian --tag-display-limit 0 --fail-on error build/packages/*.deb >/dev/null 2>&1 || fail "lintian reports errors"

echo "== install from the repository through a file: source"
# The share the technician copied the repository to.
share="$work/share"
mkdir -p "$share" "$work/lists/partial" "$work/cache/archives/partial"
cp -r build/packages/repo "$share/"
echo "deb [trusted=yes] file:$share/repo ./" >"$work/vyr.list"
school_apt update
school_apt install -y --no-install-recommends vyr huemix vyr-web
for p in "${packages[@]}"; do
  [ "$(version_of "$p")" = "$version" ] || fail "$p $version is not installed"
done

echo "== the installed programs"
[ "$(/usr/bin/vyr-render --version)" = "vyr-render $version" ] || fail "vyr-render --version"
[ "$(env -u DISPLAY /usr/bin/vyr --version)" = "vyr $version" ] || fail "vyr --version"
[ "$(env -u DISPLAY /usr/bin/huemix --version)" = "huemix $version" ] || fail "huemix --version"
/usr/bin/vyr-render -o "$work/house.png" /usr/share/vyr/examples/house.vyr
[ -s "$work/house.png" ] || fail "vyr-render drew nothing"
build/package/tools/vyr-render/vyr-render -o "$work/house-built.png" examples/house.vyr
cmp -s "$work/house.png" "$work/house-built.png" || fail "the installed vyr-render draws another picture"
echo "ok: /usr/bin/vyr-render draws /usr/share/vyr/examples/house.vyr"
for page in vyr vyr-render huemix; do
  man -w "$page" >/dev/null || fail "no manual page $page(1)"
  LANG=ja_JP.UTF-8 man -w -L ja "$page" | grep -q '/ja/' || fail "no Japanese manual page $page(1)"
done
echo "ok: the manual pages, in English and Japanese"
for entry in vyr huemix; do
  desktop-file-validate "/usr/share/applications/$entry.desktop" || fail "/usr/share/applications/$entry.desktop is not valid"
  appstreamcli validate --no-net "/usr/share/metainfo/org.example.$entry.metainfo.xml" ||
    fail "/usr/share/metainfo/org.example.$entry.metainfo.xml is not valid"
  for size in 16 22 24 32 48 64 128 256; do
    icon="/usr/share/icons/hicolor/${size}x${size}/apps/$entry.png"
    file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," || fail "no $size x $size icon $icon"
  done
done
grep -q '<code>/usr/share/vyr/examples/</code>' /usr/share/vyr/vyrhelp.htm || fail "the installed help page does not name /usr/share/vyr/examples/"
echo "ok: the menu entries, the AppStream files, the icons and the help page"
for f in index.html help.html manifest.webmanifest service-worker.js icon-192.png icon-512.png icon-maskable-512.png; do
  cmp -s "/usr/share/vyr-web/$f" "build/package-web/web/page/$f" || fail "/usr/share/vyr-web/$f is not the built page"
done
for f in copyright changelog.gz; do
  [ -s "/usr/share/doc/vyr-web/$f" ] || fail "vyr-web has no /usr/share/doc/vyr-web/$f"
done
# The installed page, opened from the disk, gets its interpreter going.
dom=$(chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium" --virtual-time-budget=20000 \
  --dump-dom file:///usr/share/vyr-web/index.html 2>/dev/null) || true
grep -q 'data-ready="true"' <<<"$dom" || fail "the installed page /usr/share/vyr-web/index.html does not start in chromium"
echo "ok: /usr/share/vyr-web/index.html starts in chromium"

# One server for both programs, started with -noreset: it stays as it is when the editor, its
# last client, ends and the mixer connects next.
start_x 1920x1080x24 openbox
unset QT_QPA_PLATFORM

mkdir -p "$work/home"
(cd "$work/home" && HOME="$work/home" exec /usr/bin/vyr /usr/share/vyr/examples/house.vyr) &
vyr_pid=$!
(window "VYRリスト" "$vyr_pid" >/dev/null) || fail "/usr/bin/vyr shows no program list window"
(window "VYRグラフィック" "$vyr_pid" >/dev/null) || fail "/usr/bin/vyr shows no graphics window"
# The sample opened without a failure: no message box stands over the windows.
sleep 1
[ -z "$(xdotool search --onlyvisible --name '^ＶＹＲ$' 2>/dev/null || true)" ] || fail "/usr/bin/vyr could not open the sample"
kill "$vyr_pid"
wait "$vyr_pid" 2>/dev/null || true
echo "ok: /usr/bin/vyr shows its windows"

HOME="$work/home" /usr/bin/huemix &
huemix_pid=$!
(window "Huemix" "$huemix_pid" >/dev/null) || fail "/usr/bin/huemix shows no window"
kill "$huemix_pid"
wait "$huemix_pid" 2>/dev/null || true
echo "ok: /usr/bin/huemix shows its window"

# A double click in a file manager of a plain window-manager session: xdg-open, with no
# desktop environment to hand over to, asks mimetype (libfile-mimeinfo-perl, which the vyr
# package depends on) for the type and starts vyr with the file.
printf 'REM XDGOPEN\r\nCIRCLE 320 240 100 2\r\nEND\r\n' >"$work/home/house.vyr"
(cd "$work/home" && exec env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
  -u GNOME_DESKTOP_SESSION_ID -u XDG_SESSION_DESKTOP HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" xdg-open house.vyr) >"$work/xdg-open.log" 2>&1 &
list=$(window "VYRリスト") || fail "xdg-open house.vyr started no vyr: $(cat "$work/xdg-open.log")"
xdotool windowfocus --sync "$list"
xdotool mousemove --window "$list" 150 200 click 1
xdotool key ctrl+a ctrl+c
text=""
for _ in $(seq 50); do
  text=$(xclip -o -selection clipboard 2>/dev/null || true)
  [[ "$text" == *"REM XDGOPEN"*"CIRCLE 320 240 100 2"* ]] && break
  sleep 0.2
done
[[ "$text" == *"REM XDGOPEN"*"CIRCLE 320 240 100 2"* ]] || fail "xdg-open house.vyr: the list does not hold the file's text: '$text'"
# The vyr that xdg-open started, by the process id its window gives.
opened_pid=$(xdotool getwindowpid "$list")
kill "$opened_pid"
gone "VYRリスト"
echo "ok: xdg-open house.vyr starts /usr/bin/vyr with the file's text in the list under openbox"

handler=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" xdg-mime query default text/x-vyr)
[ "$handler" = "vyr.desktop" ] || fail "xdg-mime names '$handler' for text/x-vyr"
# The shared MIME database (updated by its trigger) gives the type by the name's glob.
grep -q '^[0-9]*:text/x-vyr:\*\.vyr$' /usr/share/mime/globs2 || fail "the MIME database has no glob *.vyr for text/x-vyr"
echo "ok: .vyr files are text/x-vyr and open with vyr.desktop"

echo "== upgrade to a version raised by one"
IFS=. read -r major minor patch <<<"$version"
next="$major.$minor.$((patch + 1))"
tree="$work/next"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$tree"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$tree"
fi
sed -i "s/^project(vyr VERSION $version/project(vyr VERSION $next/" "$tree/CMakeLists.txt"
grep -q "^project(vyr VERSION $next" "$tree/CMakeLists.txt" || fail "the version could not be raised"
bash "$tree/scripts/package.sh"
rm -rf "$share/repo"
cp -r "$tree/build/packages/repo" "$share/"
school_apt update
school_apt upgrade -y
for p in "${packages[@]}"; do
  [ "$(version_of "$p")" = "$next" ] || fail "apt-get upgrade left $p at $(version_of "$p")"
done
[ "$(/usr/bin/vyr-render --version)" = "vyr-render $next" ] || fail "the upgraded vyr-render says $(/usr/bin/vyr-render --version)"
echo "ok: apt-get upgrade takes $next"

echo "== purge"
files=$(dpkg -L "${packages[@]}" 2>/dev/null | sort -u)
purge
[ -z "$(installed_packages)" ] || fail "still installed: $(installed_packages)"
left=""
while IFS= read -r f; do
  # Folders that other packages share stay; everything the packages brought must be gone.
  if [ -e "$f" ] && [ ! -d "$f" ]; then left+="$f "; fi
done <<<"$files"
for d in /usr/share/vyr /usr/share/doc/vyr /usr/share/doc/vyr-render /usr/share/doc/huemix /usr/share/vyr-web /usr/share/doc/vyr-web; do
  [ ! -e "$d" ] || left+="$d "
done
[ -z "$left" ] || fail "left after the purge: $left"
! grep -qs 'x-vyr' /usr/share/mime/types || fail "the MIME database still knows text/x-vyr"
! grep -qs 'vyr.desktop' /usr/share/applications/mimeinfo.cache || fail "the desktop database still names vyr.desktop"
echo "ok: the purge leaves nothing of the packages"
echo "ok: the packages build, pass lintian, install, run, upgrade and purge"
