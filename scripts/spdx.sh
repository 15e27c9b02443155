#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Adds the line "SPDX-License-Identifier: MIT" to every source file of the repository that has
# none, as a comment in the file's own syntax: after a "#!" line, an XML declaration or an
# HTML document type, so that each file still means what it meant.
#
#   bash scripts/spdx.sh           add the line where it is missing
#   bash scripts/spdx.sh --check   only list the files without one (status 1 if any)
#
# Data is left alone: sample and test programs, test tables, fuzz corpora, JSON and XPM
# (neither has comments that every reader accepts).
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: bash scripts/spdx.sh [--check]" >&2; exit 2 ;;
esac

tag="SPDX-License-Identifier: MIT"

# The comment for a file, or nothing for a file to leave alone.
comment_for() {
  local path=$1 name=${1##*/}
  case "$path" in
    tests/data/* | fuzz/corpus/* | *.vyr | *.json | *.xpm | *.dict | *.md | LICENSE | *.png | *.bmp | *.jpg) return ;;
  esac
  case "$name" in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.js | *.ts | *.mjs) echo "// $tag" ;;
    CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.py | *.supp | *.desktop | *.desktop.in | .gitignore | *.yml | *.yaml | *.toml)
      echo "# $tag" ;;
    *.htm | *.html | *.xml | *.svg | *.xml.in) echo "<!-- $tag -->" ;;
    *.scd) echo "; $tag" ;;
    *.[1-8]) echo ".\\\" $tag" ;;
    *.txt) ;;
    *)
      # A script without an extension, known by its "#!" line.
      if head -c 2 "$path" | grep -q '^#!'; then echo "# $tag"; fi ;;
  esac
}

# The number of leading lines that must stay first.
kept_lines() {
  local path=$1 first
  first=$(head -n 1 "$path")
  case "$first" in
    '#!'* | '<?xml'* | '<!DOCTYPE'* | '<!doctype'*) echo 1 ;;
    *)
      # scdoc wants its title line first.
      case "$path" in *.scd) echo 1 ;; *) echo 0 ;; esac ;;
  esac
}

missing=0
while IFS= read -r -d '' path; do
  [ -f "$path" ] && [ ! -L "$path" ] || continue
  line=$(comment_for "$path")
  [ -n "$line" ] || continue
  head -n 5 "$path" | grep -q "SPDX-License-Identifier" && continue
  missing=$((missing + 1))
  if $check; then
    echo "$path"
    continue
  fi
  keep=$(kept_lines "$path")
  tmp=$(mktemp "$path.XXXXXX")
  {
    head -n "$keep" "$path"
    printf '%s\n' "$line"
    tail -n "+$((keep + 1))" "$path"
  } >"$tmp"
  chmod --reference="$path" "$tmp"
  mv "$tmp" "$path"
  echo "added: $path"
done < <(git ls-files -z)

if $check && [ "$missing" -gt 0 ]; then
  exit 1
fi
exit 0
