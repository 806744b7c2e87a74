#!/usr/bin/env bash
# Instructions of the whole run, counted by callgrind, against a plain C program that prints
# the same report with printf. Both run with standard output on a pseudo-terminal of the same
# size in a UTF-8 locale (the report is Russian) and get Enter on standard input.
#
# usage: run_instructions.sh TABULATE [ROWSxCOLUMNS...]   (default: 25x80 8x30 60x200)
set -euo pipefail
tabulate=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(25x80 8x30 60x200)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/plain_report" "$(dirname "$0")/plain_report.c" -lm

# Instructions of one program run under callgrind inside a pseudo-terminal of ROWS x COLUMNS.
instructions() {
  local out=$work/callgrind.$1 rows=$2 columns=$3
  shift 3
  (sleep 1; printf '\r') | LC_ALL=C.UTF-8 TERM=xterm script -qfec \
    "stty rows $rows cols $columns; valgrind --tool=callgrind --callgrind-out-file=$out $*" \
    /dev/null >/dev/null
  awk '/^summary:/ { print $2 }' "$out"
}

status=0
for size in "${sizes[@]}"; do
  rows=${size%x*} columns=${size#*x}
  program=$(instructions tabulate "$rows" "$columns" "$tabulate")
  baseline=$(instructions plain "$rows" "$columns" "$work/plain_report")
  awk -v s="$rows x $columns" -v a="$program" -v b="$baseline" 'BEGIN {
    r = a / b
    printf "%-9s tabulate %8d, plain C printf %8d instructions: ratio %.2f (target <= 1.5)\n",
           s, a, b, r
    exit r <= 1.5 ? 0 : 1 }' || status=1
done
exit $status
