#!/usr/bin/env bash
# The system calls of a whole run, from exec to exit, in tmux (WIDTH × HEIGHT, default 80 × 25),
# Enter typed once the program waits at the prompt: strace -f -c's table and its total.
# Target: at most 40 at 80 × 25.
#
# usage: system_calls.sh TABULATE [WIDTH HEIGHT]
set -euo pipefail
tabulate=$1
width=${2:-80}
height=${3:-25}
command -v strace >/dev/null || { echo "strace is not installed (apt-get install strace)"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
socket="tabulate-calls-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x "$width" -y "$height" \
  "strace -f -c -o '$work/calls' '$tabulate'; touch '$work/done'; sleep 60"
# The prompt is the last text drawn: the program waits once the cursor stays after it.
last=
for _ in $(seq 200); do
  cursor=$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')
  [ "$cursor" != 0,0 ] && [ "$cursor" = "$last" ] && break
  last=$cursor
  sleep 0.1
done
tmux -L "$socket" send-keys Enter
for _ in $(seq 200); do
  [ -e "$work/done" ] && break
  sleep 0.05
done
[ -e "$work/done" ] || { echo "the run did not end"; exit 1; }
cat "$work/calls"
awk '$NF == "total" { printf "system calls of the whole run at %s x %s: %d (target at 80 x 25: 40)\n", w, h, $4 }' \
  w="$width" h="$height" "$work/calls"
