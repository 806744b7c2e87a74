#!/usr/bin/env bash
# Instructions of the whole run, counted by callgrind, against the plain C program of
# plain_report.c, on pseudo-terminals of several sizes (the same size for both). Each program
# runs with standard output on the pseudo-terminal in a UTF-8 locale and gets Enter on standard
# input.
#
# usage: run_instructions_sizes.sh TABULATE [COLUMNSxROWS...]   (default: 80x25 30x8 200x60)
set -euo pipefail
tabulate=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(80x25 30x8 200x60)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/plain_report" "$(dirname "$0")/plain_report.c" -lm

# Instructions of one program run under callgrind in a COLUMNS x ROWS pseudo-terminal.
instructions() {
  local name=$1 columns=$2 rows=$3
  shift 3
  local out=$work/callgrind.$name.${columns}x$rows
  (sleep 1; printf '\r') | LC_ALL=C.UTF-8 TERM=xterm script -qfec \
    "stty rows $rows cols $columns; exec valgrind --tool=callgrind --callgrind-out-file=$out $*" \
    /dev/null >/dev/null
  awk '/^summary:/ { print $2 }' "$out"
}

printf '%-8s %12s %12s %7s\n' size tabulate plain ratio
for size in "${sizes[@]}"; do
  columns=${size%x*}
  rows=${size#*x}
  program=$(instructions tabulate "$columns" "$rows" "$tabulate")
  baseline=$(instructions plain "$columns" "$rows" "$work/plain_report")
  awk -v s="$size" -v a="$program" -v b="$baseline" \
    'BEGIN { printf "%-8s %12d %12d %7.2f\n", s, a, b, a / b }'
done
