#!/usr/bin/env bash
# CPU time and wake-ups of the program while it waits at the prompt, in tmux (80 × 25), over
# SECONDS seconds (default 5): utime + stime from /proc/PID/stat, voluntary context switches
# (each one a sleep ended) from /proc/PID/status. Targets: < 0.2 % CPU, no wake-up at all: the
# wait ends only for a key, a resize or a signal.
#
# usage: terminal_idle.sh TABULATE [SECONDS]
set -euo pipefail
tabulate=$1
seconds=${2:-5}
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
socket="tabulate-idle-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
for _ in $(seq 100); do
  [ "$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')" = 43,9 ] && break
  sleep 0.05
done
pid=$(cat "$work/pid")

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() { awk -v k="$1" '$1 == k ":" { print $2 }' "/proc/$pid/status"; }

ticks0=$(cpu_ticks)
voluntary0=$(switches voluntary_ctxt_switches)
involuntary0=$(switches nonvoluntary_ctxt_switches)
sleep "$seconds"
ticks1=$(cpu_ticks)
voluntary1=$(switches voluntary_ctxt_switches)
involuntary1=$(switches nonvoluntary_ctxt_switches)
tmux -L "$socket" send-keys Enter

hz=$(getconf CLK_TCK)
awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$seconds" \
  -v v=$((voluntary1 - voluntary0)) -v n=$((involuntary1 - involuntary0)) 'BEGIN {
  printf "waiting %d s at the prompt\n", s
  printf "cpu:       %.3f %% (%d ticks of 1/%d s; target < 0.2 %%)\n", 100 * t / (hz * s), t, hz
  printf "wake-ups:  %.1f a second (%d voluntary, %d involuntary switches; target 0)\n", (v + n) / s, v, n
}'
