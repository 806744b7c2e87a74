#!/usr/bin/env bash
# The program with standard input from a pipe or a file and standard output not a terminal:
# it reads the bytes as keys, takes the end of input as Enter, writes nothing and ends with 0.
#
# usage: redirect_test.sh TABULATE
set -uo pipefail
tabulate=$1
out=$(mktemp)
scripts=$(mktemp -d)
trap 'rm -rf "$out" "$scripts"' EXIT
source "$(dirname "$0")/../support/emulated_program.sh"
tabulate=$(emulated_program "$tabulate" "$scripts")
failures=0

check() {
  local name=$1 status=$2
  if [ "$status" -ne 0 ]; then
    echo "FAIL ($name): exit status $status"
    failures=$((failures + 1))
  elif [ -s "$out" ]; then
    echo "FAIL ($name): wrote to standard output: $(cat -A "$out")"
    failures=$((failures + 1))
  else
    echo "PASS ($name)"
  fi
}

printf 'x' | timeout 10 "$tabulate" >"$out"
check "a pipe without a line end" $?
timeout 10 "$tabulate" </dev/null >"$out"
check "/dev/null" $?
printf 'abc\r\ndef\r\n' | timeout 10 "$tabulate" >"$out"
check "a CR LF line" $?
printf '\033[A\033' | timeout 10 "$tabulate" >"$out"
check "escape sequences and a lone Esc" $?
timeout 10 "$tabulate" <&- >"$out"
check "standard input closed" $?

[ "$failures" -eq 0 ]
