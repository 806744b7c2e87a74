#!/usr/bin/env bash
# The program as a process: its exit status, its silence when standard output is a file, and
# the failure report of builds whose data make the arithmetic fault.
#
# usage: process_test.sh TABULATE TABULATE_Z0 TABULATE_ZNEG1 TABULATE_Z710
set -u
tabulate=$1 z0=$2 zneg1=$3 z710=$4
source "$(dirname "$0")/../support/failure_report_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- normal runs -----------------------------------------------------------------------------
printf '\r' | "$tabulate" >"$work/out" 2>"$work/err"
expect_eq "Enter from a pipe: status" 0 $?
expect_eq "stdout a file: the file stays empty" 0 "$(stat -c %s "$work/out")"
expect_eq "normal run: nothing on stderr" 0 "$(stat -c %s "$work/err")"

printf 'some text\r' | "$tabulate" >/dev/null 2>&1
expect_eq "text, then Enter: status" 0 $?

"$tabulate" </dev/null >/dev/null 2>&1
expect_eq "stdin /dev/null: status" 0 $?

# --- faults ----------------------------------------------------------------------------------
check_fault() {  # executable, failure number
  local name
  name="$(basename "$1") ($2)"
  "$1" </dev/null >"$work/out" 2>"$work/err"
  expect_eq "$name: status" "$2" $?
  expect_eq "$name: stdout a file stays empty" 0 "$(stat -c %s "$work/out")"
  check_failure_report "$name" "$1" "$2" "$work/err"
}

check_fault "$z0" 208
check_fault "$zneg1" 207
check_fault "$z710" 205

finish
