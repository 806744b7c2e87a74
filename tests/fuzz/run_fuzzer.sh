#!/usr/bin/env bash
# A fuzz target as a test that repeats: RUNS inputs from a fixed seed, starting from the kept
# corpus in the tree, which is read and never written (what the run finds goes to a folder of
# its own, dropped afterwards). The same tree tries the same inputs every time. A failure
# prints the input that failed, in hex, and the one command that repeats it.
#
# usage: run_fuzzer.sh FUZZER KEPT_CORPUS RUNS MAX_LEN [DICTIONARY]
set -u
fuzzer=$1 kept=$2 runs=$3 max_len=$4 dictionary=${5:--}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/found"
options=(-runs="$runs" -seed=1 -max_len="$max_len" -timeout=10 -artifact_prefix="$work/")
[ "$dictionary" = - ] || options+=(-dict="$dictionary")
if "$fuzzer" "${options[@]}" "$work/found" "$kept" >"$work/log" 2>&1; then
  grep -E '^Done [0-9]+ runs' "$work/log"
  exit 0
fi
tail -n 40 "$work/log"
kept_failure=${TMPDIR:-/tmp}/$(basename "$fuzzer")-failure
for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$input" ] || continue
  cp "$input" "$kept_failure"
  echo "the input that failed ($(wc -c <"$input") bytes):"
  od -An -tx1 -v "$input"
  echo "to repeat it: $fuzzer $kept_failure"
done
exit 1
