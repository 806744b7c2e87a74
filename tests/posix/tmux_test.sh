#!/usr/bin/env bash
# The program end to end in a real terminal: tmux on a private socket, the program started in a
# pane of a given size. Each case checks the screen (capture-pane), the cursor, the exit status
# and that the terminal's settings (stty -g) are the same after the program as before it.
#
# usage: tmux_test.sh TABULATE CASE REPORT
#   REPORT: the run's screen in an 80 x 25 window (tests/fixtures/report.txt)
set -euo pipefail
tabulate=$1
case_name=$2
report_file=$3

command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
source "$(dirname "$0")/../support/emulated_program.sh"
tabulate=$(emulated_program "$tabulate" "$work")
socket="tabulate-$case_name-$$"

tmx() { tmux -L "$socket" "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Ends this case's tmux server. The next start gets a server of its own on a new socket, so that
# it never meets the old one still shutting down ("server exited unexpectedly").
servers=0
end_server() {
  tmx kill-server 2>/dev/null || true
  servers=$((servers + 1))
  socket="tabulate-$case_name-$$-$servers"
}

screen() { tmx capture-pane -p; }
cursor() { tmx display -p '#{cursor_x},#{cursor_y}'; }
row() { screen | sed -n "$(($1 + 1))p"; }

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- screen (cursor $(cursor 2>/dev/null || echo ?)):"
  screen 2>/dev/null | cat -A || true
  exit 1
}

# Runs COMMAND in a WIDTH x HEIGHT pane once the status line is off, after SETUP if given. The
# pane notes the terminal's settings before and after, and the command's exit status, then
# stays open. The pane's shell runs the command in its own process group, so it catches the
# quit key's SIGQUIT too: a trap (reset to the default action in the command) keeps it alive.
start() {
  local width=$1 height=$2 command=$3 setup=${4:-true}
  cat >"$work/pane.sh" <<EOF
ulimit -c 0
trap 'true' QUIT
tmux -L '$socket' wait-for go
$setup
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

# An interactive shell with job control in a WIDTH x HEIGHT pane, prompt "$ ": bash, reporting
# a job's stop at once (set -b), or with SHELL dash, which reports it when it waits for the job.
# `shell LINE` types a command line into it.
start_shell() {
  local width=$1 height=$2 shell=${3:-bash} notify='set -b; '
  local command="env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
  if [ "$shell" = dash ]; then
    command="env PS1='$ ' ENV= dash -i"
    notify=
  fi
  tmx -f /dev/null new-session -d -x "$width" -y "$height" "$command"
  tmx set -g status off
  expect_row 0 '$'
  shell "${notify}ulimit -c 0; clear"
  expect_row 1 ''
}
shell() {
  tmx send-keys -l "$1"
  tmx send-keys Enter
}
# In raw mode the suspend key is off; the shell's own settings keep it.
raw_mode() { stty -a <"$(tmx display -p '#{pane_tty}')" | grep -q 'susp = <undef>'; }
not_raw_mode() { ! raw_mode; }
stopped() { [ "$(awk '{ print $3 }' "/proc/$(cat "$work/pid")/stat")" = T ]; }
screen_has() { screen | grep -qF -- "$1"; }
stops_reported() { [ "$(screen | grep -c Stopped)" = "$1" ]; }

source "$(dirname "$0")/../support/eventually.sh"
cursor_is() { [ "$(cursor)" = "$1" ]; }
row_is() { [ "$(row "$1")" = "$2" ]; }
ended() { [ -e "$work/status" ]; }
# Typed into the pane's shell after the program: its exit status and the terminal's settings,
# the status last, so that once it is there the settings are too.
record_end="echo exit=\$? >'$work/status.new'; stty -g >'$work/after'"
record_end+="; mv '$work/status.new' '$work/status'"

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

report_80x25=$(<"$report_file")
prompt=$(tail -n 1 "$report_file")

# The report's rows as a window WIDTH columns wide shows them: the wrap comes right after the
# last column, so a row of exactly WIDTH characters is followed by an empty one.
wrapped() {
  local width=$1 line
  while IFS= read -r line; do
    while [ "${#line}" -ge "$width" ]; do
      echo "${line:0:width}"
      line=${line:width}
    done
    echo "$line"
  done <"$report_file"
}
# The top left WIDTH x HEIGHT part of the report, trailing blanks cut as capture-pane cuts them.
clipped() {  # width, height[, left column, top row]: that part of the report
  local width=$1 height=$2 left=${3:-0} top=${4:-0} line
  tail -n "+$((top + 1))" "$report_file" | head -n "$height" |
    while IFS= read -r line; do echo "${line:left:width}"; done | sed 's/ *$//'
}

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
  expect_screen "$(wrapped 30 | tail -n 8)"
  [ "$(tmx display -p '#{history_size}')" = 0 ] || fail "rows went to the scroll-back"
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,7
  expect_screen "$(wrapped 30 | tail -n 7)"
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
  expect_screen "$(clipped 30 6 14 4)"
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
  expect_screen "$(clipped 80 5 0 5)"
  tmx send-keys -l 'ab'
  expect_row 4 "${prompt}ab"
  expect_cursor 45,4
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,4
  expect_screen "$(clipped 80 2 0 6)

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
  expect_cursor 45,9
  # rxvt's Shift+Left and Shift+Right (Esc [ d, Esc [ c) move as Left and Right do.
  tmx send-keys -H 1b 5b 64
  expect_cursor 44,9
  tmx send-keys -H 1b 5b 64 1b 5b 63
  expect_cursor 44,9
  tmx send-keys -H 1b 5b 63
  expect_cursor 45,9
  tmx send-keys Enter
  expect_exit 0
  expect_row 9 "${prompt}ok"
  expect_cursor 0,10
}

# Enter typed before the program takes the terminal ends the line: the shell's settings made
# its CR a line feed as it came, and the program reads it as the Enter it was. The keys are
# typed while the pane waits on a fifo (the shell's echo shows the driver has them); three
# rounds, each on a fresh server.
case_enter_typed_before_start() {
  local round
  for round in 1 2 3; do
    rm -f "$work/go" "$work/status" "$work/before" "$work/after"
    mkfifo "$work/go"
    start 80 25 "read go <'$work/go'; '$tabulate'"
    tmx send-keys -l 'ab'
    tmx send-keys Enter
    expect_cursor 0,1
    echo >"$work/go"
    expect_exit 0
    expect_row 9 "${prompt}ab"
    expect_cursor 0,10
    end_server
  done
}

# A burst of keys: the line ends at the first Enter, and the next reader of the terminal gets
# what came after it.
case_keys_after_the_line() {
  start 80 25 "'$tabulate'; head -c 5 >'$work/next'"
  expect_cursor 43,9
  tmx send-keys -H 61 62 63 0d 6e 65 78 74 0d
  expect_exit 0
  expect_row 9 "${prompt}abc"
  [ "$(od -An -tx1 "$work/next" | tr -d ' \n')" = 6e6578740d ] ||
    fail "the next reader got '$(cat -A "$work/next")', not 'next^M'"
}

# The strings a terminal sends in reply (OSC, DCS, APC, PM, SOS) between typed keys, each byte
# sent on its own: no character of them is typed.
case_reply_strings() {
  start 80 25 "'$tabulate'"
  expect_cursor 43,9
  # As terminals send them: each in one write, 7-bit and 8-bit (C1 as UTF-8, and bare).
  local replies=($'\e]11;rgb:1e1e/1e1e/1e1e\e\\' $'\e]10;rgb:ffff/ffff/ffff\a' $'\eP1$r0m\e\\'
    $'\e_Gi=31;OK\e\\' $'\e^message\e\\' $'\eXstring\e\\' $'\xc2\x9d11;rgb:0/0/0\xc2\x9c'
    $'\x90>|term\x9c')
  local letters=(a b c d e f g h) i hex
  for i in "${!replies[@]}"; do
    tmx send-keys -l "${letters[i]}"
    # shellcheck disable=SC2207  # od's words are the bytes in hex
    hex=($(printf '%s' "${replies[i]}" | od -An -v -tx1))
    tmx send-keys -H "${hex[@]}"
  done
  tmx send-keys -l 'i'
  expect_row 9 "${prompt}abcdefghi"
  tmx send-keys Enter
  expect_exit 0
  expect_row 9 "${prompt}abcdefghi"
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

# A locale whose encoding is not ASCII-compatible (UTF-16) is of no use to the terminal: the
# report shows in ASCII with "?" for every other character, and keys still work.
case_utf16_locale() {
  start 80 25 "LC_ALL=ru_RU.UTF-16 '$tabulate'"
  expect_cursor 43,9
  expect_screen "$(echo "$report_80x25" | sed 's/[^ -~]/?/g')"
  tmx send-keys -l 'ok'
  expect_row 9 "$(echo "$prompt" | sed 's/[^ -~]/?/g')ok"
  tmx send-keys Enter
  expect_exit 0
}

# The command `encoded` that runs the program in the locale LOCALE, on a terminal of the
# locale's encoding: the bytes it
# writes are decoded from ENCODING (a name Perl's Encode knows) for the UTF-8 pane, through a
# pseudo-terminal of its own (script), whose size is the pane's. Keys typed into the pane reach
# it unchanged: ASCII is the same in every encoding here, and other characters are typed as
# their bytes (send-keys -H). With HIDDEN set the C library's converter modules are out of
# sight (an empty directory mounted over theirs, in a mount namespace of its own): iconv then
# knows none of the encodings that need a module.
in_encoding() {
  local encoding=$1 locale=$2 hidden=${3:-}
  cat >"$work/encoded.sh" <<EOF
set -o pipefail
script -qfec "LC_ALL=$locale '$tabulate'" /dev/null |
  perl -CO -MEncode -e '\$| = 1; while (sysread(STDIN, my \$b, 4096)) { print decode("$encoding", \$b) }'
EOF
  encoded="bash '$work/encoded.sh'"
  [ -n "$hidden" ] || return 0
  local modules
  modules=$(dirname "$(find /usr/lib* -path '*/gconv/KOI8-R.so' -print -quit)")
  [ "$modules" != . ] || fail "no converter modules of the C library found"
  unshare --map-root-user --mount true ||
    fail "no mount namespace of our own (unshare --map-root-user --mount) to hide the modules in"
  mkdir -p "$work/no-modules"
  cat >"$work/hidden.sh" <<EOF
mount --bind '$work/no-modules' '$modules' || exit 99
ls -A '$modules' >'$work/modules'
exec $encoded
EOF
  encoded="unshare --map-root-user --mount sh '$work/hidden.sh'"
}

# The report in a Cyrillic single-byte encoding, and a Cyrillic key typed as its byte: the
# host's own tables, which need no converter module.
single_byte_locale() {
  local encoding=$1 locale=$2 letter=$3
  in_encoding "$encoding" "$locale" hidden
  start 80 25 "$encoded"
  expect_cursor 43,9
  [ ! -s "$work/modules" ] || fail "the converter modules are not hidden: $(cat "$work/modules")"
  expect_screen "$report_80x25"
  tmx send-keys -H "$letter"
  tmx send-keys -l 'ok'
  expect_row 9 "${prompt}вok"
  expect_cursor 46,9
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,10
}
case_koi8r_locale() { single_byte_locale koi8-r ru_RU.KOI8-R d7; }
case_cp866_locale() { single_byte_locale cp866 ru_RU.IBM866 a2; }
case_iso88595_locale() { single_byte_locale iso-8859-5 ru_RU.ISO-8859-5 d2; }
case_cp1251_locale() { single_byte_locale cp1251 ru_RU.CP1251 e2; }

# A multibyte encoding that has the Cyrillic letters (EUC-JP) is iconv's: the report shows in
# it, and a letter typed as its two bytes is one character.
case_eucjp_locale() {
  in_encoding euc-jp ja_JP.EUC-JP
  start 80 25 "$encoded"
  expect_cursor 43,9
  expect_screen "$report_80x25"
  tmx send-keys -H a7 d3
  tmx send-keys -l 'ok'
  expect_row 9 "${prompt}вok"
  tmx send-keys Enter
  expect_exit 0
}

# Without its converter module iconv knows no EUC-JP: the report shows in ASCII, every other
# character as "?", and keys still work.
case_eucjp_without_converters() {
  in_encoding euc-jp ja_JP.EUC-JP hidden
  start 80 25 "$encoded"
  expect_cursor 43,9
  expect_screen "$(echo "$report_80x25" | sed 's/[^ -~]/?/g')"
  tmx send-keys -l 'ok'
  expect_row 9 "$(echo "$prompt" | sed 's/[^ -~]/?/g')ok"
  tmx send-keys Enter
  expect_exit 0
}

# The C locale is ASCII: every other character shows as "?".
case_c_locale() {
  start 80 25 "LC_ALL=C '$tabulate'"
  expect_cursor 43,9
  expect_screen "$(echo "$report_80x25" | sed 's/[^ -~]/?/g')"
  tmx send-keys -l 'ok'
  expect_row 9 "$(echo "$prompt" | sed 's/[^ -~]/?/g')ok"
  tmx send-keys Enter
  expect_exit 0
}

# A SIGFPE sent by another process is no arithmetic failure: no report, the settings put
# back, and the default action ends the program.
case_sigfpe_sent() {
  start 80 25 "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
  expect_cursor 43,9
  kill -FPE "$(cat "$work/pid")"
  expect_exit 136
  screen_has "Runtime error" && fail "a failure report"
  expect_row 0 "$(head -n 1 "$report_file")"
}

# The user's output settings do not move or change what is drawn: CR is not turned into LF
# (ocrnl), nor lower case into upper (olcuc); they are back after the program.
case_output_settings() {
  start 80 25 "'$tabulate'" "stty ocrnl olcuc onlret"
  expect_cursor 43,9
  expect_screen "$report_80x25"
  tmx send-keys -l 'ok'
  expect_row 9 "${prompt}ok"
  tmx send-keys Enter
  expect_exit 0
  expect_cursor 0,10
}

# Started in the background the program takes nothing of the terminal: it draws nothing, stays
# out of raw mode and stops when it would read a key. Brought to the foreground it runs as one
# started there.
case_background_start() {
  start_shell 80 25
  shell "stty -g >'$work/before'; '$tabulate' & echo \$! >'$work/pid'"
  eventually "the program to stop in the background" stopped
  eventually "the stop to be reported" stops_reported 1
  not_raw_mode || fail "raw mode in the background"
  screen_has "$(head -n 1 "$report_file" | cut -d ' ' -f 1)" && fail "drew in the background"
  shell fg
  expect_cursor 43,9
  expect_screen "$report_80x25"
  raw_mode || fail "no raw mode in the foreground"
  tmx send-keys -l 'abc'
  tmx send-keys Left
  tmx send-keys -l 'X'
  expect_row 9 "${prompt}abX"
  expect_cursor 46,9
  tmx send-keys Enter
  expect_row 10 '$'
  shell "$record_end"
  expect_exit 0
}

# Stopped from outside and continued in the background, the program leaves the shell's screen
# and settings alone; brought back, it repaints its window.
case_stop_and_bg() {
  start_shell 80 25
  shell "stty -g >'$work/before'; sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
  expect_cursor 43,9
  kill -TSTP "$(cat "$work/pid")"
  eventually "the stop to be reported" stops_reported 1
  not_raw_mode || fail "raw mode while stopped"
  shell bg
  eventually "the stop in the background" stops_reported 2
  screen_has '$ bg' || fail "the shell's screen was overdrawn"
  not_raw_mode || fail "raw mode in the background"
  shell fg
  expect_cursor 43,9
  expect_screen "$report_80x25"
  raw_mode || fail "no raw mode in the foreground"
  tmx send-keys Enter
  expect_row 10 '$'
  shell "$record_end"
  expect_exit 0
}

# Every signal whose default action ends the program, the real-time ones too, puts the terminal's
# settings back first; the status is the signal's own (128 + its number). An emulator keeps
# real-time signals of its own: there SIGIO alone.
case_ending_signals() {
  local signals='IO:157 RTMIN:162 RTMIN+3:165 RTMAX-1:191 RTMAX:192' entry
  [ -z "${TABULATE_EMULATOR-}" ] || signals='IO:157'
  for entry in $signals; do
    start 80 25 "sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
    expect_cursor 43,9
    raw_mode || fail "no raw mode before SIG${entry%%:*}"
    kill -s "${entry%%:*}" "$(cat "$work/pid")"
    expect_exit "${entry#*:}"
    end_server
    rm -f "$work/status" "$work/before" "$work/after" "$work/pid"
  done
}

# SIGTTIN or SIGTTOU from outside stops the program as SIGTSTP does: the shell's settings back
# (under dash, which reads its command line with the terminal's own line editing, fg could not
# be typed otherwise); fg brings raw mode and the whole window back.
stop_from_outside() {
  local signal=$1
  start_shell 80 25 dash
  shell "stty -g >'$work/before'; sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\"' '$tabulate'"
  expect_cursor 43,9
  raw_mode || fail "no raw mode"
  kill -s "$signal" "$(cat "$work/pid")"
  eventually "the stop to be reported" stops_reported 1
  not_raw_mode || fail "raw mode while stopped"
  shell fg
  expect_cursor 43,9
  expect_screen "$report_80x25"
  raw_mode || fail "no raw mode in the foreground"
  tmx send-keys -l 'ok'
  expect_row 9 "${prompt}ok"
  tmx send-keys Enter
  expect_row 10 '$'
  shell "echo exit=\$? >'$work/status'; stty -g >'$work/after'"
  expect_exit 0
}
case_ttin_dash() { stop_from_outside TTIN; }
case_ttou_dash() { stop_from_outside TTOU; }

# Keys from a pipe, the report on the terminal: Ctrl+Z stops the program by the terminal's own
# suspend key (its settings are left as they are), and fg repaints the whole window over what
# the shell wrote meanwhile; the piped keys then echo after the prompt.
case_piped_input_stop() {
  start_shell 80 25
  mkfifo "$work/first" "$work/last"
  shell "stty -g >'$work/before'; (read a <'$work/first'; printf ab; read b <'$work/last') | '$tabulate'"
  expect_cursor 43,9
  expect_screen "$report_80x25"
  tmx send-keys C-z
  eventually "the stop to be reported" stops_reported 1
  shell fg
  expect_cursor 43,9
  eventually "the window repainted" row_is 10 ''
  expect_screen "$report_80x25"
  echo >"$work/first"
  expect_row 9 "${prompt}ab"
  expect_cursor 45,9
  expect_screen "${report_80x25%"$prompt"}${prompt}ab"
  echo >"$work/last"
  expect_row 10 '$'
  shell "echo exit=\$? >'$work/status'; stty -g >'$work/after'"
  expect_exit 0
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
