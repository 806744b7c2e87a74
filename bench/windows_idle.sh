#!/usr/bin/env bash
# CPU time and wake-ups of the Windows program while it waits at the prompt, under wine, in
# wine's console inside tmux (80 × 25), over SECONDS seconds (default 5). Counted for the
# program's own process, and beside it for the two wine processes its waiting keeps busy: the
# console (conhost.exe) and wine's server, both those of the prefix. CPU is utime + stime from
# /proc/PID/stat, wake-ups the context switches from /proc/PID/status. Target for the program:
# < 0.2 % CPU.
#
# usage: windows_idle.sh TABULATE_EXE [SECONDS] [PREFIX]
#   PREFIX: the wine prefix (default: wineprefix beside the .exe, as the windows preset has it)
set -euo pipefail
tabulate=$(realpath "$1")
seconds=${2:-5}
prefix=$(realpath -m "${3:-$(dirname "$tabulate")/wineprefix}")
wine_run=$(realpath "$(dirname "$0")/../cmake/wine-run.sh")
export LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
socket="tabulate-windows-idle-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The shell's pid is the program's: wine-run.sh and wine exec into it.
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\" \"\$1\" \"\$2\"' '$wine_run' '$prefix' '$tabulate'"
for _ in $(seq 600); do
  [ "$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')" = 43,9 ] && break
  sleep 0.1
done
[ "$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')" = 43,9 ] || {
  echo "windows_idle.sh: the program never reached the prompt" >&2
  exit 1
}
sleep 1  # start-up settles
program=$(cat "$work/pid")

# The newest process of the prefix whose command line matches.
of_prefix() {  # pattern
  local pid found=""
  for pid in $(pgrep -f "$1"); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix"; then
      found=$pid
    fi
  done
  echo "$found"
}
console=$(of_prefix 'conhost\.exe')
server=$(of_prefix 'wineserver')

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() {
  awk '$1 ~ /ctxt_switches:$/ { n += $2 } END { print n }' "/proc/$1/status"
}

declare -A ticks0 switches0
names=(program console server)
declare -A pids=([program]=$program [console]=$console [server]=$server)
for name in "${names[@]}"; do
  [ -n "${pids[$name]}" ] || continue
  ticks0[$name]=$(cpu_ticks "${pids[$name]}")
  switches0[$name]=$(switches "${pids[$name]}")
done
sleep "$seconds"
hz=$(getconf CLK_TCK)
echo "waiting $seconds s at the prompt under wine ($(wine --version 2>/dev/null))"
for name in "${names[@]}"; do
  if [ -z "${pids[$name]}" ]; then
    echo "$name: not found"
    continue
  fi
  t=$(($(cpu_ticks "${pids[$name]}") - ticks0[$name]))
  w=$(($(switches "${pids[$name]}") - switches0[$name]))
  awk -v n="$name" -v t="$t" -v w="$w" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "%-8s cpu %6.2f %% (%d ticks of 1/%d s), %7.1f wake-ups a second\n",
      n ":", 100 * t / (hz * s), t, hz, w / s
  }'
done
tmux -L "$socket" send-keys Enter
