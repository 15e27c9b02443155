#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the browser page (the web preset, WebAssembly through Debian's emscripten) and runs
# its tests: the interpreter's tests under Node.js and the page in chromium, firefox-esr and
# WebKitGTK, both against the native build, which comes first since the page's tables come
# from it (its codec's tables and what its vyr-tables writes) and the pictures are compared
# with its vyr-render. With --bench, the
# page's speed and size in each engine against the native renderer's afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
# The emscripten tools need Debian's acorn, which Node.js finds only there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cmake --preset default
cmake --build --preset default --target vyr-tables vyr-render
emcmake cmake --preset web
cmake --build --preset web
ctest --preset web --timeout 900

if [ "${1:-}" = "--bench" ]; then
  node bench/web_page.mjs build/web build/default
fi
