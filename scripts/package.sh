#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages vyr-render, vyr, huemix and vyr-web (the browser page, from a
# web build made here with Debian's emscripten) with CPack into build/packages/, and lays out
# build/packages/repo/ as a flat apt repository (Packages, Packages.gz, Release) that a school
# copies to a server or a share as it is.
#
#   bash scripts/package.sh            all four packages
#   bash scripts/package.sh --desktop  vyr-render, vyr and huemix only, with no browser
#                                      toolchain (as bash scripts/setup.sh --desktop sets up)
#
# The Maintainer field comes from the CMake cache variable VYR_PACKAGE_MAINTAINER; set it
# here with VYR_PACKAGE_MAINTAINER="Name <address>" bash scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

desktop=false
case "${1:-}" in
  "") ;;
  --desktop) desktop=true ;;
  *)
    echo "usage: bash scripts/package.sh [--desktop]" >&2
    exit 2
    ;;
esac

build=build/package
web=build/package-web
out=build/packages

tools=(cmake cpack ninja dpkg-buildflags dpkg-shlibdeps apt-ftparchive scdoc gzip appstreamcli rsvg-convert)
setup="scripts/setup.sh --desktop"
if ! $desktop; then
  tools+=(emcmake em++ node)
  setup="scripts/setup.sh"
fi
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: $tool is missing: run $setup as root" >&2
    exit 2
  fi
done

# Everything dated (the change logs, the metadata, the manual pages) takes the date of the
# last commit, so that one tree gives the same packages whenever it is built.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# Debian's own compiler and linker flags, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

maintainer=()
if [ -n "${VYR_PACKAGE_MAINTAINER:-}" ]; then
  maintainer=(-DVYR_PACKAGE_MAINTAINER="$VYR_PACKAGE_MAINTAINER")
fi
# The browser page, for vyr-web; none in the desktop form (the cache may hold one from an
# earlier full build).
page_dir="$PWD/$web/web/page"
description="vyr, vyr-render, huemix and vyr-web"
if $desktop; then
  page_dir=""
  description="vyr, vyr-render and huemix"
fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DVYR_BUILD_TESTS=OFF -DVYR_BUILD_BENCH=OFF -DVYR_BUILD_FUZZ=OFF -DVYR_SANITIZE=OFF \
  -DVYR_PACKAGE_DOCS=ON -DVYR_WEB_PAGE_DIR="$page_dir" "${maintainer[@]}"
cmake --build "$build"

if ! $desktop; then
  # The page, with the tables that this native build's vyr-tables writes. The emscripten
  # tools need Debian's acorn, which Node.js finds only there.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVYR_BUILD_TESTS=OFF -DVYR_BUILD_GUI=OFF -DVYR_BUILD_BENCH=OFF -DVYR_NATIVE_BUILD="$PWD/$build"
  cmake --build "$web" --target vyr-web-page
fi

for metadata in "$build"/vyr/*.metainfo.xml "$build"/huemix/*.metainfo.xml; do
  appstreamcli validate --no-net "$metadata"
done

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"

# The flat repository: one folder holding the packages and their index.
version=$(sed -n 's/^CPACK_PACKAGE_VERSION:.*=//p; s/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | head -n 1)
repo="$out/repo"
mkdir -p "$repo"
cp "$out"/*.deb "$repo"/
(
  cd "$repo"
  apt-ftparchive packages . >Packages
  gzip -9n <Packages >Packages.gz
  apt-ftparchive \
    -o APT::FTPArchive::Release::Origin=VYR \
    -o APT::FTPArchive::Release::Label=VYR \
    -o APT::FTPArchive::Release::Suite=stable \
    -o APT::FTPArchive::Release::Version="$version" \
    -o APT::FTPArchive::Release::Description="$description" \
    release . >../Release.new
  mv ../Release.new Release
)

echo
echo "== packages (version $version)"
for deb in "$out"/*.deb; do
  printf '%-40s %8s bytes, installed %s KiB\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done
echo "repository: $repo"
echo "source line: deb [trusted=yes] file:$(cd "$repo" && pwd) ./"
