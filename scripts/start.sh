#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh machine, builds everything and starts the editor in examples/, where the
# help page and the sample programs are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default
cd examples
exec ../build/default/vyr/vyr "$@"
