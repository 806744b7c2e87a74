#!/usr/bin/env bash
# The program as a process: its exit status, its silence when standard output is a file, and
# the failure report of builds whose data make the arithmetic fault.
#
# usage: process_test.sh TABULATE FAULT PROGRAM [FAULT PROGRAM...]
#   FAULT: the failure number, or number:step (as in failure_report_check.sh); 0 for a build
#   with other data that must still run to its end
set -u
tabulate=$1
shift
# A list that lost its builds (or half of a pair) would check nothing of them.
if [ $# -eq 0 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: FAULT PROGRAM pairs expected, got $# arguments" >&2
  exit 2
fi
source "$(dirname "$0")/../support/failure_report_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/emulated_program.sh"

# --- normal runs -----------------------------------------------------------------------------
mkdir "$work/programs"
run_tabulate=$(emulated_program "$tabulate" "$work/programs")
printf '\r' | "$run_tabulate" >"$work/out" 2>"$work/err"
expect_eq "Enter from a pipe: status" 0 $?
expect_eq "stdout a file: the file stays empty" 0 "$(stat -c %s "$work/out")"
expect_eq "normal run: nothing on stderr" 0 "$(stat -c %s "$work/err")"

printf 'some text\r' | "$run_tabulate" >/dev/null 2>&1
expect_eq "text, then Enter: status" 0 $?

"$run_tabulate" </dev/null >/dev/null 2>&1
expect_eq "stdin /dev/null: status" 0 $?

# --- other data: faults, and a build that still runs to its end --------------------------
check_fault() {  # fault, executable
  "$(emulated_program "$2" "$work/programs")" </dev/null >"$work/out" 2>"$work/err"
  check_run "$1" "$2" $? "$work/out" "$work/err"
}

while [ $# -ge 2 ]; do
  check_fault "$1" "$2"
  shift 2
done

finish
