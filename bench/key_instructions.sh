#!/usr/bin/env bash
# Instructions per key at the prompt, counted by callgrind, against a plain C read loop that
# implements the same key table (plain_line_editor.c), linked statically as the program is, in
# two forms: one that, like the program, never reads past the line's Enter (it asks how much
# waits, reads a byte at a time and the two after an Esc together: the keys after the line stay
# with the terminal), which the target is measured against; and one that reads whatever waits,
# 256 bytes at a time, for comparison. Each program runs on a pseudo-terminal of 80 x 25 in a
# UTF-8 locale; once it waits, the keys of a mix arrive in one write, then Enter. The count of
# a run with Enter alone is taken off, and the rest divided by the keys.
#
#   home_end: a 254-letter line, then 100 x [Home x y z Right Right End Left Left w]
#   arrows:   a 254-letter line, then 100 x [Left Left Left p q Right Left r Right Right]
#
# The figures are reported; the goal they were once held to (4× the first peer) is retired: a
# read loop keeps no cells, and this program must keep them.
#
# usage: key_instructions.sh TABULATE
set -euo pipefail
tabulate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peer=$(dirname "$0")/plain_line_editor.c
cc -O2 -static -DKEEP_REST -o "$work/keep_rest" "$peer"
cc -O2 -static -o "$work/read_all" "$peer"

home=$'\e[H' end=$'\e[F' left=$'\e[D' right=$'\e[C'
letters=$(printf 'a%.0s' $(seq 254))
home_end=$letters arrows=$letters
for _ in $(seq 100); do
  home_end+="${home}xyz${right}${right}${end}${left}${left}w"
  arrows+="${left}${left}${left}pq${right}${left}r${right}${right}"
done
keys_per_mix=$((254 + 100 * 10))

# Instructions of one run of PROGRAM under callgrind with KEYS typed once it waits. The wait
# for the program to take the terminal is generous: valgrind starts slowly.
instructions() {
  local out=$work/callgrind.$RANDOM keys=$2
  (sleep 4; printf '%s' "$keys"; sleep 2; printf '\r') | LC_ALL=C.UTF-8 TERM=xterm script -qfec \
    "stty rows 25 cols 80; valgrind --tool=callgrind --callgrind-out-file=$out $1" \
    /dev/null >/dev/null
  awk '/^summary:/ { print $2 }' "$out"
}

for program in tabulate keep_rest read_all; do
  binary=$work/$program
  [ $program = tabulate ] && binary=$tabulate
  eval "${program}_enter=$(instructions "$binary" '')"
  eval "${program}_home_end=$(instructions "$binary" "$home_end")"
  eval "${program}_arrows=$(instructions "$binary" "$arrows")"
done
for mix in home_end arrows; do
  eval "ours=\$((tabulate_$mix - tabulate_enter))"
  eval "peer=\$((keep_rest_$mix - keep_rest_enter)) bulk=\$((read_all_$mix - read_all_enter))"
  awk -v m="$mix" -v a="$ours" -v b="$peer" -v c="$bulk" -v k="$keys_per_mix" 'BEGIN {
    r = a / b
    printf "%-9s tabulate %4.0f instructions a key; C loop that leaves the rest %3.0f: ratio %.1f; C loop that reads all %3.0f: ratio %.1f\n",
           m, a / k, b / k, r, c / k, a / c }'
done
