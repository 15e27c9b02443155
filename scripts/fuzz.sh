#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (fuzz preset, clang) and runs each for SECONDS on a fresh copy of
# its seed corpus. Fails on any crash, hang, leak or sanitizer report; the input that caused
# it is kept under build/fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [SECONDS]     (default 30)
#
# VYR_WERROR=ON in the environment makes every warning fail the build (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;; esac

cmake --preset fuzz ${VYR_WERROR:+-DVYR_WERROR=$VYR_WERROR} >/dev/null
cmake --build --preset fuzz --target run_fuzzer program_file_fuzzer archive_fuzzer

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for name in run program_file archive; do
  echo "== ${name}_fuzzer for ${seconds}s"
  cp -r "fuzz/corpus/$name" "$work/$name"
  # -timeout: one input that takes this long counts as a hang; -rss_limit_mb: so does one
  # that grows without bound.
  if ! "build/fuzz/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -dict=fuzz/vyr.dict -print_final_stats=1 -artifact_prefix="$artifacts/${name}-" \
      "$work/$name" 2>"$work/$name.log"; then
    tail -n 60 "$work/$name.log" >&2
    echo "${name}_fuzzer FAILED; see $artifacts" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work/$name.log" || true
  fi
done
exit $status
