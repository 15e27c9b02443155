#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats every C++ file of the repository by .clang-format, with Debian 12's clang-format 14.
#
#   bash scripts/format.sh           rewrite the files in place
#   bash scripts/format.sh --check   change nothing; name each file that is not formatted, and
#                                    fail if there is one
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  '') ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# Another version formats some constructs differently, so version 14 is asked for by name.
tool=$(command -v clang-format-14 || true)
if [ -z "$tool" ]; then
  echo "$0: clang-format-14 is missing; bash scripts/setup.sh installs it" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$check" -eq 0 ]; then
  "$tool" -i -- "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! "$tool" --dry-run --Werror -- "$f" >/dev/null 2>&1; then
    echo "not formatted: $f" >&2
    status=1
  fi
done
exit $status
