#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the project needs to build, run, test, fuzz and benchmark.
# Run as root (or through sudo). Safe to run again: apt-get skips what is installed.
#
#   bash scripts/setup.sh            everything, the browser page's toolchain included
#   bash scripts/setup.sh --desktop  what the three desktop packages need (scripts/package.sh
#                                    --desktop): no emscripten, Node.js or browsers
set -euo pipefail
desktop=false
case "${1:-}" in
  "") ;;
  --desktop) desktop=true ;;
  *)
    echo "usage: bash scripts/setup.sh [--desktop]" >&2
    exit 2
    ;;
esac
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libjpeg-dev libjpeg-turbo-progs libpng-dev zlib1g-dev libfreetype-dev libfontconfig-dev
  libarchive-dev libutf8proc-dev
  fonts-ipafont-gothic
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxcb1-dev
  xvfb xdotool xclip imagemagick x11-utils xauth openbox
  python3 python3-pil time
  xdg-utils desktop-file-utils shared-mime-info
  librsvg2-bin libfile-mimeinfo-perl locales
  dpkg-dev apt-utils lintian appstream scdoc man-db gzip xz-utils file
  dosfstools
  emscripten node-acorn chromium firefox-esr webkit2gtk-driver poppler-utils openssl
)
if $desktop; then
  # The browser page's toolchain, the browsers that test it, the PDF reader of its print test
  # and the openssl that makes the certificate of its HTTPS test, about 1.2 GB, which the
  # desktop packages never use.
  web_only=" emscripten node-acorn chromium firefox-esr webkit2gtk-driver poppler-utils openssl "
  kept=()
  for p in "${packages[@]}"; do
    [[ "$web_only" == *" $p "* ]] || kept+=("$p")
  done
  packages=("${kept[@]}")
else
  # Node.js and npm: Debian's, unless another Node.js is installed already (its own npm comes
  # with it, and Debian's npm would not go with it).
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The manual pages' test reads the Japanese pages as a Japanese reader's man does, which
# loads groff's Japanese line breaking only under a Japanese locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
