#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the golden pictures anew: each sample program examples/NAME.vyr, rendered by
# vyr-render with the tests' fonts, to tests/data/golden/NAME.png. Run it only when a change
# of the pictures is intended, look at the pictures, and commit them with the change.
#
#   bash scripts/golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target vyr-render
export FONTCONFIG_FILE="$PWD/tests/support/fonts.conf"
mkdir -p tests/data/golden
rm -f tests/data/golden/*.png
for program in examples/*.vyr; do
  name=$(basename "$program" .vyr)
  # A sample may show an error on purpose (exit status 1); its picture is what was drawn.
  status=0
  build/default/tools/vyr-render/vyr-render -o "tests/data/golden/$name.png" "$program" 2>/dev/null || status=$?
  [ "$status" -le 1 ] || { echo "$0: vyr-render failed on $program" >&2; exit 1; }
  echo "tests/data/golden/$name.png"
done
