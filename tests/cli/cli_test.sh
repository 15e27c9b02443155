#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cli_test.sh VERSION PROGRAM...: each program prints "NAME VERSION" for --version and its
# usage for --help, with no display to connect to; huemix and vyr refuse an unknown option
# with one line on standard error and status 2. vyr and huemix answer --help in Japanese
# when the locale is Japanese: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
# empty decides.
set -uo pipefail
version=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() {  # run PROGRAM ARGS...: sets out, err, status
  local errfile
  errfile=$(mktemp)
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u LANG "$@" 2>"$errfile")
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
    # LC_ALL LC_MESSAGES LANG (- for unset, "" for empty), and the language --help answers in.
    while read -r all messages lang language; do
      vars=()
      [ "$all" = - ] || vars+=("LC_ALL=${all//\"/}")
      [ "$messages" = - ] || vars+=("LC_MESSAGES=${messages//\"/}")
      [ "$lang" = - ] || vars+=("LANG=${lang//\"/}")
      run env "${vars[@]}" "$program" --help
      case "$language:$out" in
        ja:"使い方: $name"* | en:"usage: $name"*) ;;
        *) fail "$name --help with ${vars[*]} printed '$out', not $language" ;;
      esac
      [ "$status" -eq 0 ] || fail "$name --help with ${vars[*]}: status $status"
      if [ "$language" = ja ]; then
        # A terminal of 80 columns shows each line whole, a Japanese character taking two.
        wide=$(printf '%s\n' "$out" | python3 -c 'import sys, unicodedata
for l in sys.stdin:
    w = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in l.rstrip("\n"))
    if w > 80: print(l, end="")')
        [ -z "$wide" ] || fail "$name --help has lines wider than 80 columns: $wide"
      fi
    done <<'CASES'
- - ja_JP.UTF-8 ja
- - ja ja
- C ja_JP.UTF-8 en
- ja_JP.UTF-8 - ja
C.UTF-8 ja_JP.UTF-8 ja_JP.UTF-8 en
ja_JP.UTF-8 C C ja
"" - ja_JP.UTF-8 ja
- "" ja_JP.eucJP ja
- - en_GB.UTF-8 en
- - java en
CASES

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
