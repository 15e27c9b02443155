#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the project needs to build, run, test, fuzz and benchmark.
# Run as root (or through sudo). Safe to run again: apt-get skips what is installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libjpeg-dev libjpeg-turbo-progs libpng-dev libfreetype-dev libfontconfig-dev
  fonts-ipafont-gothic
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxcb1-dev
  xvfb xdotool xclip imagemagick x11-utils xauth openbox
  python3 python3-pil time
  xdg-utils desktop-file-utils shared-mime-info
  dpkg-dev apt-utils lintian appstream scdoc man-db gzip xz-utils file
  emscripten node-acorn chromium firefox-esr webkit2gtk-driver
)
# Node.js and npm: Debian's, unless another Node.js is installed already (its own npm comes
# with it, and Debian's npm would not go with it).
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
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
