#!/usr/bin/env bash
# Wall time of the Windows program under wine with standard input a file of SIZE bytes "x" and
# no line end: the line keeps its first 254 bytes, every byte after them is dropped without
# echo, and the end of the file finishes the line. Measured with standard output the console
# (wine's console in tmux, 80 × 25) and with standard output /dev/null, each beside the same run
# with an empty file, which is the cost of starting and ending the program under wine. A run that
# has not ended after LIMIT seconds (default 300) is stopped and shown as "> LIMIT s".
#
# Then the same through the console: typed presses of "x" written into wine's console input
# (WriteConsoleInputW) before the program starts, then Enter, by bench/windows_console_input.cpp
# (built here with mingw-w64), for 32,768 and 1,048,576 presses; beside each, a batched reader
# written in that driver (one PeekConsoleInputW of up to 4,096 records, one ReadConsoleInputW of
# exactly those up to the Enter), in the same run. Target: the program at most 2× the reader.
#
# usage: windows_long_input.sh TABULATE_EXE [SIZE...] [-- LIMIT]
#   SIZE: bytes of input, with an optional K or M suffix (default: 64K 1M)
#   the wine prefix is wineprefix beside the .exe, as the windows preset has it
set -euo pipefail
tabulate=$(realpath "$1")
shift
sizes=()
limit=300
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    limit=$2
    break
  fi
  sizes+=("$1")
  shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(64K 1M)
prefix=$(dirname "$tabulate")/wineprefix
wine_run=$(realpath "$(dirname "$0")/../cmake/wine-run.sh")
export LC_ALL=ru_RU.UTF-8
unset TMUX
work=$(mktemp -d)
socket="tabulate-windows-long-input-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

bytes_of() {  # size with an optional K or M suffix
  case $1 in
    *K) echo $((${1%K} * 1024)) ;;
    *M) echo $((${1%M} * 1024 * 1024)) ;;
    *) echo "$1" ;;
  esac
}

# The seconds between two times of `date +%s.%N`.
seconds_between() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# Seconds from the start of the program to its end, and its exit status, as "SECONDS STATUS";
# the pane's shell takes both times, so tmux's own start is not counted.
run_in_console() {  # input file
  rm -f "$work/result"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "start=\$(date +%s.%N); '$wine_run' '$prefix' '$tabulate' <'$1'; status=\$?;
     echo \"\$start \$(date +%s.%N) \$status\" >'$work/result.part';
     mv '$work/result.part' '$work/result'"
  local waited start end status
  for ((waited = 0; waited < limit * 10; waited++)); do
    [ -e "$work/result" ] && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -e "$work/result" ]; then
    read -r start end status <"$work/result"
    echo "$(seconds_between "$start" "$end") $status"
  else
    echo "> $limit -"
  fi
}

run_to_null() {  # input file
  local start status
  start=$(date +%s.%N)
  status=0
  timeout "$limit" "$wine_run" "$prefix" "$tabulate" <"$1" >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 124 ]; then
    echo "> $limit -"
  else
    echo "$(seconds_between "$start" "$(date +%s.%N)") $status"
  fi
}

show() {  # what, "SECONDS STATUS"
  read -r seconds status <<<"$2"
  printf '%-40s %8s s  (exit status %s)\n' "$1" "$seconds" "$status"
}

# The prefix and its keeper (see tests/windows/wine_keeper.cpp) are started before anything is
# timed, by a run of its own; a keeper this script started is ended with the prefix's server.
: >"$work/empty"
keeper_was_running=false
"$wine_run" "$prefix"
flock -n "$prefix.keeper" true || keeper_was_running=true
"$wine_run" "$prefix" "$tabulate" <"$work/empty" >/dev/null 2>&1 || true
$keeper_was_running || trap '"$wine_run" --stop "$prefix"; tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
echo "standard input a file of \"x\" without a line end, under wine ($(wine --version 2>/dev/null))"
show "empty file, output the console" "$(run_in_console "$work/empty")"
show "empty file, output /dev/null" "$(run_to_null "$work/empty")"
for size in "${sizes[@]}"; do
  head -c "$(bytes_of "$size")" /dev/zero | tr '\0' x >"$work/input"
  show "$size, output the console" "$(run_in_console "$work/input")"
  show "$size, output /dev/null" "$(run_to_null "$work/input")"
done

# ---- Typed through the console ----
driver=$work/windows_console_input.exe
x86_64-w64-mingw32-g++ -O2 -static -o "$driver" "$(dirname "$0")/windows_console_input.cpp"
# Seconds and exit status of COMMAND run by the driver in a console after PRESSES presses.
typed_in_console() {  # presses, command
  rm -f "$work/typed"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "'$wine_run' '$prefix' '$driver' 'Z:$work/typed' $1 '$2'"
  local waited
  for ((waited = 0; waited < limit * 10; waited++)); do
    [ -s "$work/typed" ] && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -s "$work/typed" ]; then cat "$work/typed"; else echo "> $limit -"; fi
}
echo "typed presses of \"x\" then Enter, in wine's console:"
for presses in 32768 1048576; do
  program=$(typed_in_console "$presses" "Z:$tabulate")
  reader=$(typed_in_console "$presses" --read)
  show "$presses presses, the program" "$program"
  show "$presses presses, a batched reader" "$reader"
  LC_ALL=C awk -v p="${program%% *}" -v r="${reader%% *}" \
    'BEGIN { if (r > 0) printf "%-40s %8.2f\n", "  ratio", p / r }'
done
