#!/usr/bin/env bash
# The program end to end with the keyboard modes (keyboard_modes.h). In the terminals that tell
# every key, kitty (its keyboard protocol) and xterm (modifyOtherKeys), each on an X server of
# its own (Xvfb), with the keys sent as real X key events by xdotool: kitty's screen is read
# through its remote control (get-text); xterm's output is recorded by script(1) on the way and
# replayed in a tmux pane to be read. In terminals that know neither (tmux, GNU screen) the
# modes change nothing. After the program the terminal is asked for kitty's flags (ESC [ ? u):
# they must be back at 0 (no answer where the protocol is unknown), and nothing else may be
# waiting in the input.
#
# usage: keyboard_modes_test.sh TABULATE CASE
set -euo pipefail
tabulate=$1
case_name=$2

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
source "$(dirname "$0")/../support/emulated_program.sh"
tabulate=$(emulated_program "$tabulate" "$work")
source "$(dirname "$0")/x11_terminal.sh"
socket="tabulate-x11-$case_name-$$"
screen_session=
cleanup() {
  local ended=true
  x11_cleanup
  tmux -L "$socket" kill-server 2>/dev/null || true
  end_screen_session || ended=false
  rm -rf "$work"
  $ended || exit 1
}

# GNU screen's session outlives the tmux pane it runs in (when its terminal goes, it detaches
# and goes on): it is ended by name, and waited for until its socket has gone. (`screen` alone
# is the function that reads the screen under test.)
end_screen_session() {
  [ -n "$screen_session" ] || return 0
  export SCREENDIR="$work/screens"
  command screen -S "$screen_session" -X quit >/dev/null 2>&1 || true
  for _ in $(seq 100); do
    command screen -ls "$screen_session" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "FAIL ($case_name): GNU screen's session $screen_session does not end"
  return 1
}
trap cleanup EXIT

prompt='Жми клавишу "Enter" закрыть окно программы.'
flags_at_0="\$'\\E[?0u'"  # kitty's answer to the query, as printf %q writes it

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- screen:"
  screen 2>/dev/null | cat -A || true
  exit 1
}

source "$(dirname "$0")/../support/eventually.sh"

# The wrapper the terminal runs: the program (COMMAND), its exit status, then what the terminal
# answers to the query for kitty's flags and whatever else came, in raw mode. It then stays, so
# that the screen can still be read. With a second argument, that runs after the program has
# stopped (the shell's job control is on), and then the program is continued.
write_wrapper() {
  local stopped=
  if [ $# -gt 1 ]; then
    stopped="echo \"stopped=\$?\" >'$work/stopped.new'
stty -g >'$work/while_stopped'
$(query_lines "$work/stopped_answer")
mv '$work/stopped.new' '$work/stopped'
$2"
  fi
  cat >"$work/run.sh" <<EOF
${stopped:+set -m}
stty -g >'$work/before'
$1
$stopped
echo "exit=\$?" >'$work/status.new'
stty -g >'$work/after'
$(query_lines "$work/answer")
mv '$work/status.new' '$work/status'
exec sleep 600
EOF
}

# Asks for kitty's flags and writes all that comes within 2 s into FILE, quoted (printf %q).
query_lines() {
  cat <<EOF
saved=\$(stty -g)
stty raw -echo
printf '\033[?u'
answer=
while IFS= read -r -s -n 1 -t 2 -d '' byte; do answer="\$answer\$byte"; done
printf '%q' "\$answer" >'$1'
stty "\$saved"
EOF
}

ended() { [ -e "$work/status" ]; }

# The program ended with status 0, the terminal's settings as before, kitty's flags at 0 (or,
# in a terminal without kitty's protocol, no answer), and no stray input.
expect_clean_end() {
  local answer=$1
  eventually "the program to end" ended
  [ "$(cat "$work/status")" = "exit=0" ] || fail "ended with $(cat "$work/status")"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  [ "$(cat "$work/answer")" = "$answer" ] ||
    fail "after the program the terminal answered '$(cat "$work/answer")', not '$answer'"
}

# ---- kitty ----

screen() { kitty_screen; }
row() { screen | sed -n "$(($1 + 1))p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
expect_row() { eventually "row $1 to read '$2'" row_is "$1" "$2"; }

start_program_in_kitty() {
  write_wrapper "'$tabulate'"
  start_x
  start_kitty bash "$work/run.sh"
  expect_row 9 "$prompt"
  row_is 0 'Дано : y = 2.8 , z = 1 , x1 = 5.1 , xk = 10.5 , h = 2.5' ||
    fail "the report does not start in the top row"
}

keys() { xdotool "$@"; }

# Alt held while keypad 6, 5 are typed gives "A" when Alt is released; Alt with 1, 3 is Enter.
case_kitty_alt_keypad() {
  start_program_in_kitty
  keys keydown alt key KP_6 KP_5 keyup alt
  expect_row 9 "${prompt}A"
  keys key a
  expect_row 9 "${prompt}Aa"
  keys keydown alt key KP_1 KP_3 keyup alt
  expect_clean_end "$flags_at_0"
  row_is 9 "${prompt}Aa" || fail "the line changed"
}

# Ctrl+Enter stores the line feed: the echo goes one row down in the same column, and the line
# goes on. Shift+Enter finishes it.
case_kitty_ctrl_enter() {
  start_program_in_kitty
  keys key a ctrl+Return b
  expect_row 10 "$(printf '%44s' '')b"
  row_is 9 "${prompt}a" || fail "row 9 changed"
  keys key shift+Return
  expect_clean_end "$flags_at_0"
  row_is 10 "$(printf '%44s' '')b" || fail "row 10 changed"
}

# The keypad without Num Lock moves the cursor as Home, Right, End and Left do; with Num Lock it
# types digits; keypad / types "/". Ctrl with the cursor keys or keypad /, and Shift+Tab, do
# nothing: typing goes on at the end of the line.
case_kitty_keypad() {
  start_program_in_kitty
  keys key a b c d KP_Home X
  expect_row 9 "${prompt}Xbcd"
  keys key KP_Right Y
  expect_row 9 "${prompt}XbYd"
  keys key KP_End KP_Left Z
  expect_row 9 "${prompt}XbYZ"
  keys key KP_7 KP_4 KP_Divide
  expect_row 9 "${prompt}XbYZ74/"
  keys key ctrl+Home ctrl+Left ctrl+Right ctrl+End ctrl+KP_Divide shift+Tab e
  expect_row 9 "${prompt}XbYZ74/e"
  keys key Return
  expect_clean_end "$flags_at_0"
}

# kitty sends Ctrl+\ as a sequence, not as the terminal's quit character: the program still
# ends at once by SIGQUIT, as on any terminal, with the flags given up. (The wrapper shares the
# program's process group, which the quit key signals: it ignores the signal.)
case_kitty_quit_key() {
  write_wrapper "trap 'true' QUIT; '$tabulate'"
  start_x
  start_kitty bash "$work/run.sh"
  expect_row 9 "$prompt"
  keys key ctrl+backslash
  eventually "the program to end" ended
  [ "$(cat "$work/status")" = "exit=131" ] || fail "ended with $(cat "$work/status"), not exit=131"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  [ "$(cat "$work/answer")" = "$flags_at_0" ] ||
    fail "after the program the terminal answered '$(cat "$work/answer")'"
}

# SIGTSTP from outside: while the program is stopped its settings and kitty's flags are the
# shell's again; continued in the foreground it asks for the flags anew, and Alt with the
# keypad works as before.
case_kitty_stop_and_continue() {
  write_wrapper "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'" \
    "printf '\\r\\n\\nwhile stopped'; while [ ! -e '$work/go' ]; do sleep 0.05; done; fg"
  start_x
  start_kitty bash "$work/run.sh"
  expect_row 9 "$prompt"
  kill -TSTP "$(cat "$work/pid")"
  stopped() { [ -e "$work/stopped" ]; }
  eventually "the program to stop" stopped
  cmp -s "$work/before" "$work/while_stopped" ||
    fail "settings while stopped: $(cat "$work/while_stopped"), not $(cat "$work/before")"
  [ "$(cat "$work/stopped_answer")" = "$flags_at_0" ] ||
    fail "while stopped the terminal answered '$(cat "$work/stopped_answer")'"
  # Continued, the program draws its screen afresh: the shell's row goes.
  expect_row 11 "while stopped"
  touch "$work/go"
  expect_row 11 ""
  expect_row 9 "$prompt"
  keys keydown alt key KP_6 KP_5 keyup alt
  expect_row 9 "${prompt}A"
  keys key Return
  expect_clean_end "$flags_at_0"
}

# The keys typed right after the Enter reach the next reader of the terminal as typed, none lost
# and no byte of the protocol among them: the wrapper's sh reads one line after the program.
# kitty encodes a key by the flags in force when the key comes; the program gives them up as
# the line ends and reads up to the terminal's answer to its query, so nothing encoded is left.
then_read_a_line="'$tabulate'; status=\$?; sh -c 'IFS= read -r line; printf %s \"\$line\"' >'$work/next'; (exit \$status)"
# The line the next reader got, and kitty's flags at 0. A key that the terminal sent before it
# took the pop is dropped, never handed on: with `suffix`, the line may then be any end of LINE
# (the keys typed first after the Enter missing), never anything else.
expect_next_line() {  # line, [suffix]
  expect_clean_end "$flags_at_0"
  local next
  next=$(cat "$work/next")
  [ "$next" = "$1" ] && return
  if [ "${2:-}" = suffix ] && { [ -z "$next" ] || [ "${1%"$next"}" != "$1" ]; }; then
    echo "the next reader got '$next' of '$1': the keys before were in the terminal's window"
    return
  fi
  fail "the next reader got '$(cat -A "$work/next")', not '$1'"
}
# An emulated build answers late: the keys typed right after the Enter may fall in the window.
exact_unless_emulated() { [ -n "${TABULATE_EMULATOR-}" ] && echo suffix || true; }
# The same where the terminal does not answer the query (tmux).
expect_next_line_unanswered() {
  expect_clean_end "''"
  [ "$(cat "$work/next")" = "$1" ] ||
    fail "the next reader got '$(cat -A "$work/next")', not '$1'"
}

# Rollover: x pressed while Return is still held, released after it. x comes a few
# milliseconds after the Enter: on a busy machine inside kitty's window, where it is dropped (the
# next line "yz"); never a protocol byte, and the keys after it always reach the shell. (That
# the program no longer waits for the release of a key held, taking the keys typed meanwhile, is
# pinned by the host's tests.)
case_kitty_rollover() {
  write_wrapper "$then_read_a_line"
  start_x
  start_kitty bash "$work/run.sh"
  expect_row 9 "$prompt"
  keys key a
  expect_row 9 "${prompt}a"
  keys keydown Return keydown x keyup Return keyup x
  keys key --delay 20 y z Return
  expect_next_line xyz suffix
  row_is 9 "${prompt}a" || fail "the line changed"
}

# A burst: the line and the next one at 5 ms a key, and at 40 ms. A key that kitty sends before
# it has taken the pop (about 3 ms after the Enter on a quiet machine, more on one loaded far
# beyond its cores or for an emulated build) comes encoded and is dropped: at 5 ms a key the
# first keys after the Enter may be, never a byte of the protocol.
burst() {
  write_wrapper "$then_read_a_line"
  start_x
  start_kitty bash "$work/run.sh"
  expect_row 9 "$prompt"
  keys key --delay "$1" a b c Return x y z Return
  expect_next_line "$2" "${3:-}"
  row_is 9 "${prompt}abc" || fail "the line is not abc"
}
case_kitty_burst_5ms() { burst 5 xyz suffix; }
case_kitty_burst_40ms() { burst 40 xyz "$(exact_unless_emulated)"; }

# The same in tmux with extended-keys on, which passes the keyboard's modes through (tmux inside
# kitty). tmux does not answer the query for kitty's flags.
case_kitty_tmux_extended_keys() {
  command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
  write_wrapper "$then_read_a_line"
  printf '%s\n' 'set -g extended-keys always' 'set -g status off' 'set -s escape-time 0' \
    >"$work/tmux.conf"
  start_x
  start_kitty tmux -L "$socket" -f "$work/tmux.conf" new-session bash "$work/run.sh"
  expect_row 9 "$prompt"
  keys key --delay 5 a b c Return x y z Return
  expect_next_line_unanswered xyz
  row_is 9 "${prompt}abc" || fail "the line is not abc"
}

# ---- xterm ----

# The program's output as xterm received it, shown again in a tmux pane of the same size.
replay_output() {
  perl -0777 -pe 's/\A[^\n]*\n//; s/\nScript done[^\n]*\n?\z//' "$work/typescript" >"$work/output"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "cat '$work/output'; tmux -L '$socket' wait-for -S replayed; exec sleep 600"
  tmux -L "$socket" wait-for replayed
  tmux -L "$socket" capture-pane -p >"$work/replayed"
}

# Ctrl+Enter stores the line feed (modifyOtherKeys tells it from Enter): the echo goes one row
# down. xterm knows no kitty flags, so it gives no answer, and nothing stray is left.
case_xterm_ctrl_enter() {
  write_wrapper "script -qfc \"'$tabulate'\" '$work/typescript'"
  start_x
  start_xterm bash "$work/run.sh"
  screen() { cat "$work/replayed" 2>/dev/null || cat "$work/typescript"; }
  shows_prompt() { grep -qF "$prompt" "$work/typescript" 2>/dev/null; }
  eventually "the prompt" shows_prompt
  # script(1) has passed the output on; xterm reads it (modifyOtherKeys included) a moment later.
  sleep 1
  keys key a ctrl+Return b Return
  expect_clean_end "''"
  replay_output
  row_is 0 'Дано : y = 2.8 , z = 1 , x1 = 5.1 , xk = 10.5 , h = 2.5' ||
    fail "the report does not start in the top row"
  row_is 9 "${prompt}a" || fail "row 9 is not the prompt and the typed a"
  row_is 10 "$(printf '%44s' '')b" || fail "the b is not one row below, in the same column"
  [ "$(screen | sed -n '12,25p' | tr -d '\n')" = "" ] || fail "more on the screen than the line"
}

# ---- tmux and GNU screen ----

# COMMAND in an 80 x 25 tmux pane; its screen is the pane's.
start_in_tmux() {
  command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "$1"
  tmux -L "$socket" set -g status off
  screen() { tmux -L "$socket" capture-pane -p; }
}

# A terminal that knows neither protocol shows nothing of the requests and sends nothing back:
# the report, the typed line and nothing else, and no answer (or kitty's flags at 0, should it
# learn the protocol).
expect_nothing_stray() {
  expect_row 9 "$prompt"
  row_is 0 'Дано : y = 2.8 , z = 1 , x1 = 5.1 , xk = 10.5 , h = 2.5' ||
    fail "the report does not start in the top row"
  tmux -L "$socket" send-keys -l 'ok'
  tmux -L "$socket" send-keys Enter
  eventually "the program to end" ended
  [ "$(cat "$work/answer")" = "''" ] || [ "$(cat "$work/answer")" = "$flags_at_0" ] ||
    fail "after the program the terminal sent '$(cat "$work/answer")'"
  expect_clean_end "$(cat "$work/answer")"
  [ "$(screen | sed -n '10,25p' | tr -d '\n')" = "${prompt}ok" ] ||
    fail "more on the screen than the typed line"
}

case_tmux_nothing_stray() {
  write_wrapper "'$tabulate'"
  start_in_tmux "bash '$work/run.sh'"
  expect_nothing_stray
}

case_screen_nothing_stray() {
  command -v screen >/dev/null || { echo "FAIL: GNU screen is not installed"; exit 1; }
  write_wrapper "'$tabulate'"
  screen_session="tabulate-$$"
  start_in_tmux "SCREENDIR='$work/screens' screen -q -S '$screen_session' bash '$work/run.sh'"
  expect_nothing_stray
}

"case_$case_name"
echo "PASS ($case_name)"
