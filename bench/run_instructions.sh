#!/usr/bin/env bash
# Instructions of the whole run, counted by callgrind, against a plain C program that prints
# the same report with printf. Both run with standard output on a pseudo-terminal in a UTF-8
# locale (the report is Russian) and get Enter on standard input.
#
# usage: run_instructions.sh TABULATE
set -euo pipefail
tabulate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/plain_report" "$(dirname "$0")/plain_report.c" -lm

# Instructions of one program run under callgrind inside a pseudo-terminal.
instructions() {
  local out=$work/callgrind.$1
  shift
  (sleep 1; printf '\r') | LC_ALL=C.UTF-8 TERM=xterm script -qfec \
    "valgrind --tool=callgrind --callgrind-out-file=$out $*" /dev/null >/dev/null
  awk '/^summary:/ { print $2 }' "$out"
}

program=$(instructions tabulate "$tabulate")
baseline=$(instructions plain "$work/plain_report")
echo "tabulate:        $program instructions"
echo "plain C printf:  $baseline instructions"
awk -v a="$program" -v b="$baseline" 'BEGIN { printf "ratio:           %.2f (target <= 2)\n", a / b }'
