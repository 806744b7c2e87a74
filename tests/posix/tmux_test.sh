#!/usr/bin/env bash
# The program end to end in a real terminal: tmux on a private socket, the program started in a
# pane of a given size. Each case checks the screen (capture-pane), the cursor, the exit status
# and that the terminal's settings (stty -g) are the same after the program as before it.
#
# usage: tmux_test.sh TABULATE CASE
set -euo pipefail
tabulate=$1
case_name=$2

command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
socket="tabulate-$case_name-$$"

tmx() { tmux -L "$socket" "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tmx capture-pane -p; }
cursor() { tmx display -p '#{cursor_x},#{cursor_y}'; }
row() { screen | sed -n "$(($1 + 1))p"; }

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- screen (cursor $(cursor 2>/dev/null || echo ?)):"
  screen 2>/dev/null | cat -A || true
  exit 1
}

# Runs COMMAND in a WIDTH x HEIGHT pane once the status line is off. The pane notes the
# terminal's settings before and after, and the command's exit status, then stays open. The
# pane's shell runs the command in its own process group, so it catches the quit key's SIGQUIT
# too: a trap (reset to the default action in the command) keeps it alive.
start() {
  local width=$1 height=$2 command=$3
  cat >"$work/pane.sh" <<EOF
ulimit -c 0
trap 'true' QUIT
tmux -L '$socket' wait-for go
stty -g >'$work/before'
$command
echo "exit=\$?" >'$work/status.new'
stty -g >'$work/after'
mv '$work/status.new' '$work/status'
exec sleep 600
EOF
  tmx -f /dev/null new-session -d -x "$width" -y "$height" "sh '$work/pane.sh'"
  tmx set -g status off
  tmx wait-for -S go
}

# Polls for up to 10 s.
eventually() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}
cursor_is() { [ "$(cursor)" = "$1" ]; }
row_is() { [ "$(row "$1")" = "$2" ]; }
ended() { [ -e "$work/status" ]; }

expect_cursor() { eventually "the cursor at $1" cursor_is "$1"; }
expect_row() { eventually "row $1 to read '$2'" row_is "$1" "$2"; }
expect_screen() {
  local actual
  actual=$(screen)
  [ "$actual" = "$1" ] || fail "the screen differs:$(diff <(echo "$1") <(echo "$actual") | sed 's/^/\n  /')"
}
expect_exit() {
  eventually "the program to end" ended
  [ "$(cat "$work/status")" = "exit=$1" ] || fail "ended with $(cat "$work/status"), not exit=$1"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
}

prompt='Жми клавишу "Enter" закрыть окно программы.'
report_80x25="Дано : y = 2.8 , z = 1 , x1 = 5.1 , xk = 10.5 , h = 2.5

Цикл: x      u        Umin
  5.1     -1.686      -1.686
  7.6     -7.041      -7.041
  10.1     -3.394      -7.041

Ответ: Мини-значение функции Umin = -7.041

$prompt"

case_screen_80x25() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  expect_screen "$report_80x25"
  tmx send-keys Enter
  expect_exit 0
  expect_screen "$report_80x25"
  expect_cursor 0,10
}

# The report wraps at the 30th column and scrolls at the 8th row; the rows scrolled off go to
# no scroll-back.
case_screen_30x8() {
  start 30 8 "'$tabulate'"
  expect_cursor 13,7
  expect_screen "  7.6     -7.041      -7.041
  10.1     -3.394      -7.041

Ответ: Мини-значение функции U
min = -7.041

Жми клавишу \"Enter\" закрыть ок
но программы."
  [ "$(tmx display -p '#{history_size}')" = 0 ] || fail "rows went to the scroll-back"
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,7
  expect_screen "  10.1     -3.394      -7.041

Ответ: Мини-значение функции U
min = -7.041

Жми клавишу \"Enter\" закрыть ок
но программы."
  [ "$(tmx display -p '#{history_size}')" = 0 ] || fail "rows went to the scroll-back"
}

# A resize leaves the window as it was at open: a smaller terminal shows the part of it that
# holds the cursor (here rows 4 to 9, columns 14 to 43, the cursor in the bottom right cell), a
# larger one the whole report again, and typing goes on where it was.
case_resize() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  tmx resize-window -x 30 -y 6
  expect_cursor 29,5
  expect_screen "41      -7.041
394      -7.041

ачение функции Umin = -7.041

nter\" закрыть окно программы."
  tmx resize-window -x 100 -y 30
  expect_cursor 43,9
  expect_screen "$report_80x25"
  tmx send-keys -l 'a'
  expect_row 9 "${prompt}a"
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,10
}

# A terminal made shorter than the window: it shows the rows that hold the cursor (the prompt
# and its echo, not the top of the report), the cursor where the echo goes; Enter moves them on.
case_smaller() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  tmx resize-window -x 80 -y 5
  expect_cursor 43,4
  expect_screen "  10.1     -3.394      -7.041

Ответ: Мини-значение функции Umin = -7.041

$prompt"
  tmx send-keys -l 'ab'
  expect_row 4 "${prompt}ab"
  expect_cursor 45,4
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,4
  expect_screen "
Ответ: Мини-значение функции Umin = -7.041

${prompt}ab"
}

# Typing echoes after the prompt, Backspace erases at the end of the line, Home and typing
# overtype, Ctrl+C is an ordinary key (shown as ♥), Esc erases the whole line.
case_editing() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  tmx send-keys -l 'abв'
  expect_row 9 "${prompt}abв"
  expect_cursor 46,9
  tmx send-keys BSpace
  expect_row 9 "${prompt}ab"
  expect_cursor 45,9
  tmx send-keys Home
  expect_cursor 43,9
  tmx send-keys -l 'X'
  tmx send-keys C-c
  expect_row 9 "${prompt}X♥"
  expect_cursor 45,9
  tmx send-keys End Left
  expect_cursor 44,9
  tmx send-keys Escape
  expect_row 9 "$prompt"
  expect_cursor 43,9
  tmx send-keys -l 'ok'
  tmx send-keys Enter
  expect_exit 0
  expect_row 9 "${prompt}ok"
  expect_cursor 0,10
}

# SIGTERM while the program waits ends it by the default action, the settings put back.
case_sigterm() {
  start 80 25 "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
  expect_cursor 43,9
  kill -TERM "$(cat "$work/pid")"
  expect_exit 143
}

# Ctrl+\ is the terminal's Ctrl+Break: SIGQUIT ends the program at once.
case_quit_key() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  tmx send-keys 'C-\'
  expect_exit 131
}

# Keys from the terminal, the report to a file: nothing is written, Enter ends the program.
case_output_to_file() {
  start 80 25 "'$tabulate' >'$work/out'"
  local tty
  tty=$(tmx display -p '#{pane_tty}')
  raw() { [ -e "$work/before" ] && [ "$(stty -g <"$tty")" != "$(cat "$work/before")" ]; }
  eventually "raw mode" raw
  tmx send-keys Enter
  expect_exit 0
  [ ! -s "$work/out" ] || fail "the report went to the file: $(cat -A "$work/out")"
}

"case_$case_name"
echo "PASS ($case_name)"
