#!/usr/bin/env bash
# Records the decoder's fixtures: what a real terminal sends for each key of the list below,
# the terminal under Xvfb and the keys sent as X key events by xdotool, read by key_logger in
# raw mode with the keyboard modes asked for. Writes one line per key: its name, a tab, the
# bytes escaped as in C. Not a test: run it by hand and keep the result.
#
# usage: record_keys.sh kitty|xterm KEY_LOGGER FIXTURE
set -euo pipefail
terminal=$1
logger=$2
fixture=$3
work=$(mktemp -d)
source "$(dirname "$0")/x11_terminal.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

# name, then the xdotool arguments. xdotool turns Num Lock on for the first keypad digit and
# leaves it on: the keypad keys without Num Lock come first.
keys=(
  "a|key a"
  "shift_a|key shift+a"
  "ctrl_a|key ctrl+a"
  "ctrl_c|key ctrl+c"
  "ctrl_m|key ctrl+m"
  "ctrl_h|key ctrl+h"
  "ctrl_backslash|key ctrl+backslash"
  "alt_a|key alt+a"
  "cyrillic_ef|key Cyrillic_ef"  # xdotool maps the letter to a spare key of the US layout
  "return|key Return"
  "shift_return|key shift+Return"
  "ctrl_return|key ctrl+Return"
  "keypad_enter|key KP_Enter"
  "tab|key Tab"
  "shift_tab|key shift+Tab"
  "backspace|key BackSpace"
  "escape|key Escape"
  "home|key Home"
  "left|key Left"
  "right|key Right"
  "end|key End"
  "up|key Up"
  "insert|key Insert"
  "delete|key Delete"
  "page_up|key Prior"
  "ctrl_home|key ctrl+Home"
  "ctrl_left|key ctrl+Left"
  "shift_home|key shift+Home"
  "f1|key F1"
  "f5|key F5"
  "keypad_home|key KP_Home"
  "keypad_left|key KP_Left"
  "keypad_right|key KP_Right"
  "keypad_end|key KP_End"
  "keypad_begin|key KP_Begin"
  "alt_keypad_right_begin|keydown alt key KP_Right KP_Begin keyup alt"
  "keypad_7|key KP_7"
  "keypad_4|key KP_4"
  "keypad_decimal|key KP_Decimal"
  "keypad_divide|key KP_Divide"
  "ctrl_keypad_divide|key ctrl+KP_Divide"
  "shift_keypad_divide|key shift+KP_Divide"
  "keypad_multiply|key KP_Multiply"
  "keypad_subtract|key KP_Subtract"
  "keypad_add|key KP_Add"
  "alt_alone|key alt|kitty"
  "alt_keypad_6_5|keydown alt key KP_6 KP_5 keyup alt"
  "alt_keypad_1_3|keydown alt key KP_1 KP_3 keyup alt"
)

# Keys marked with a terminal are recorded only there: in the others they send nothing.
selected=()
for entry in "${keys[@]}"; do
  only=${entry#*|*|}
  [ "$only" = "$entry" ] || [ "$only" = "$terminal" ] && selected+=("${entry%|"$only"}")
done
keys=("${selected[@]}")

start_x
start_${terminal} "$logger" "$work/log" 4
sleep 2  # the answer to the query, if any, as a burst of its own
for entry in "${keys[@]}"; do
  # shellcheck disable=SC2086
  xdotool ${entry#*|}
  sleep 0.5
done
for _ in $(seq 100); do
  [ "$(wc -l <"$work/log")" -ge "${#keys[@]}" ] && ! pgrep -f "$logger $work/log" >/dev/null && break
  sleep 0.1
done
sleep 5

{
  echo "# What $terminal ($(if [ "$terminal" = xterm ]; then xterm -version; else kitty --version; fi)) sends for each key, recorded by"
  echo "# tests/posix/record_keys.sh under Xvfb with xdotool after the keyboard modes were asked for."
  lines=()
  mapfile -t lines <"$work/log"
  first=0
  if [[ ${lines[0]:-} == '\x1b[?'* ]]; then
    echo "query_answer	${lines[0]}"
    first=1
  fi
  [ $((${#lines[@]} - first)) -eq ${#keys[@]} ] ||
    { echo "FAIL: ${#lines[@]} bursts for ${#keys[@]} keys" >&2; cat "$work/log" >&2; exit 1; }
  for i in "${!keys[@]}"; do
    echo "${keys[$i]%%|*}	${lines[$((i + first))]}"
  done
} >"$fixture"
