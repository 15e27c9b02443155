#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh machine, builds everything and runs every test. VYR_WERROR=ON in the
# environment makes every warning fail the build (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default ${VYR_WERROR:+-DVYR_WERROR=$VYR_WERROR}
cmake --build --preset default
ctest --preset default -j2 --timeout 600
