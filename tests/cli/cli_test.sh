#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cli_test.sh VERSION PROGRAM...: each program prints "NAME VERSION" for --version and its
# usage for --help, with no display to connect to; huemix and vyr refuse an unknown option
# with one line on standard error and status 2.
set -uo pipefail
version=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() {  # run PROGRAM ARGS...: sets out, err, status
  local errfile
  errfile=$(mktemp)
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>"$errfile")
  status=$?
  err=$(cat "$errfile")
  rm -f "$errfile"
}

for program in "$@"; do
  name=$(basename "$program")
  run "$program" --version
  [ "$status" -eq 0 ] || fail "$name --version: status $status"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out'"
  [ -z "$err" ] || fail "$name --version wrote to standard error: $err"

  run "$program" --help
  [ "$status" -eq 0 ] || fail "$name --help: status $status"
  case "$out" in "usage: $name"*) ;; *) fail "$name --help printed '$out'" ;; esac

  if [ "$name" != vyr-render ]; then
    for bad in --no-such-option -q; do
      run "$program" "$bad"
      [ "$status" -eq 2 ] || fail "$name $bad: status $status"
      [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ -n "$err" ] || fail "$name $bad: standard error '$err'"
      [ -z "$out" ] || fail "$name $bad printed '$out'"
    done
  fi
done
if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "ok: $* answer --version and --help without a display"
