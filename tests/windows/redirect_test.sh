#!/usr/bin/env bash
# The program under wine with standard input that is no console (a pipe, a file, /dev/null,
# none at all) and standard output and error files: it reads the bytes as typed keys, takes the
# end of input as Enter, writes nothing and ends with status 0. A pipe that stays open is waited
# on, not polled. A line longer than the editor keeps (1 MiB without a line end) still ends.
#
# Every run has a time limit: a program that never finishes its line fails instead of hanging
# the test.
#
# usage: redirect_test.sh WINE_RUN PREFIX TABULATE_EXE
set -u
wine_run=$1 prefix=$2 tabulate=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

run() { timeout 60 "$wine_run" "$prefix" "$tabulate" >"$work/out" 2>"$work/err"; }

check() {  # what, exit status
  if [ "$2" -eq 124 ]; then
    fail "$1: the program did not end within 60 s"
  elif [ "$2" -ne 0 ]; then
    fail "$1: exit status $2"
  elif [ -s "$work/out" ]; then
    fail "$1: wrote to standard output: $(cat -A "$work/out")"
  elif [ -s "$work/err" ]; then
    fail "$1: wrote to standard error: $(cat -A "$work/err")"
  else
    pass
  fi
}

printf 'x\r' | run
check "a pipe with a line ended by CR" $?
printf 'abc\r\n\xc4\xe0\r\n' | run
check "a pipe with CR LF lines, Windows-1251 bytes" $?
printf 'x' | run
check "a pipe without a line end" $?
printf '' | run
check "an empty pipe" $?
{ sleep 1; printf 'late\n'; } | run
check "a pipe whose line comes after a while" $?
run </dev/null
check "/dev/null" $?
printf 'abc\n' >"$work/line"
run <"$work/line"
check "a file with a line ended by LF" $?
: >"$work/empty"
run <"$work/empty"
check "an empty file" $?
# Every byte after the 254th is dropped without a console call, so the run ends in seconds.
head -c 1048576 /dev/zero | tr '\0' x >"$work/long"
run <"$work/long"
check "a file of 1 MiB without a line end" $?
run <&-
check "standard input closed" $?

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
