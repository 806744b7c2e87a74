#!/usr/bin/env bash
# The program as built (statically linked on Unix) in a pseudo-terminal under locales of every
# encoding it converts to: UTF-8, KOI8-R, CP866, ISO-8859-5 and the C locale's ASCII. The report's
# Cyrillic must reach the terminal in its encoding (or as "?" where it has none), and a Cyrillic
# letter typed in that encoding must be echoed in it. The non-UTF-8 conversions are the C
# library's conversion modules, loaded at run time: this is what shows that they load.
#
# usage: encoding_test.sh TABULATE
set -euo pipefail
tabulate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Runs the program in a 25 x 80 pseudo-terminal under LOCALE, types TYPED (bytes) and Enter.
run() {
  local locale=$1 typed=$2
  (sleep 0.5; printf '%s' "$typed"; sleep 0.3; printf '\r') |
    script -qfec "stty rows 25 cols 80; LC_ALL=$locale LANG=$locale '$tabulate'" /dev/null \
      >"$work/out"
}

check() {
  local locale=$1 codeset=$2 expected
  # "ж" typed in the terminal's encoding; its echo follows the prompt's full stop.
  local typed
  typed=$(printf 'ж' | iconv -f UTF-8 -t "$codeset" 2>/dev/null || printf '?')
  run "$locale" "$typed"
  expected=$(printf 'Дано : y = 2.8 , z = 1 , x1 = 5.1' | iconv -f UTF-8 -t "$codeset" -c)
  [ "$codeset" = ASCII ] && expected='???? : y = 2.8 , z = 1 , x1 = 5.1'
  if ! grep -qaF -- "$expected" "$work/out"; then
    echo "FAIL ($locale): the report's first row did not arrive in $codeset"
    failed=1
  fi
  local echo
  echo="$(printf 'программы.' | iconv -f UTF-8 -t "$codeset" -c)$typed"
  [ "$codeset" = ASCII ] && echo='?????????.?'
  if ! grep -qaF -- "$echo" "$work/out"; then
    echo "FAIL ($locale): the typed letter was not echoed in $codeset"
    failed=1
  fi
  [ "$failed" -eq 0 ] && echo "ok ($locale)"
  return 0
}

check C.UTF-8 UTF-8
check ru_RU.KOI8-R KOI8-R
check ru_RU.CP866 CP866
check ru_RU.ISO-8859-5 ISO-8859-5
check C ASCII
exit "$failed"
