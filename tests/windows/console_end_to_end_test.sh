#!/usr/bin/env bash
# The program under wine, in wine's console inside a terminal: tmux, 80×25, on a socket of the
# test's own. The whole screen must be the report (at 80×1 the prompt alone, every line having
# scrolled the one row blank), the cursor must wait behind the prompt, the typed line (Cyrillic
# too) is echoed and edited by the program's line editor, and Enter ends the program with
# status 0. With standard output redirected, nothing is shown and Enter still ends it. With standard input from
# a file, its bytes are the typed line (Windows-1251, shown as Cyrillic), and the program ends on
# its own: at the file's CR, or at its end when it is empty. The build with z = 0 shows the given
# data and the table's head, then faults: its report goes to standard error, not to the screen,
# and it ends with status 208. A file of 1 MiB without a line end types the line's 254 bytes and
# ends it. A console control event while the program waits ends it by the platform's default
# action, and leaves the console in the output code page it started in.
#
# usage: console_end_to_end_test.sh WINE_RUN PREFIX TABULATE_EXE TABULATE_Z0_EXE REPORT DRIVER
#   REPORT: the run's screen in an 80 x 25 window (tests/fixtures/report.txt)
#   DRIVER: control_event_driver.exe
#
# wine shows the Windows-1251 texts as Cyrillic only where the ANSI code page is 1251: the
# program runs with LC_ALL=ru_RU.UTF-8, and that locale must exist (localedef -i ru_RU -f UTF-8
# ru_RU.UTF-8), or every Cyrillic cell shows as "?".
set -u
wine_run=$1 prefix=$2 tabulate=$3 tabulate_z0=$4 report_file=$5 driver=$6
export LC_ALL=ru_RU.UTF-8
if ! command -v tmux >/dev/null; then echo "FAIL: tmux is not installed"; exit 1; fi
if ! locale -a | grep -qix 'ru_RU\.utf-\?8'; then
  echo "FAIL: the locale ru_RU.UTF-8 is missing (localedef -i ru_RU -f UTF-8 ru_RU.UTF-8)"
  exit 1
fi

work=$(mktemp -d)
socket="tabulate-wine-$$-$RANDOM"
tmux_() { tmux -u -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
expect_eq() {  # what, expected, actual
  if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}

# The 25 rows of the screen, trailing blanks cut, with TYPED behind the prompt.
expected_screen() {  # typed
  local rows
  mapfile -t rows <"$report_file"
  rows[-1]+=$1
  printf '%s\n' "${rows[@]}"
  for _ in $(seq 16); do echo; done
}
prompt=$(tail -n 1 "$report_file")
prompt_width=${#prompt}  # the prompt's characters: the typed line starts in this column

screen() { tmux_ capture-pane -p -t tabulate | sed 's/ *$//'; }
cursor() { tmux_ display-message -p -t tabulate '#{cursor_x},#{cursor_y}'; }

# Polls until `condition` holds; the limit only keeps a broken run from hanging the test.
wait_for() {  # seconds, condition...
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
screen_is() { [ "$(screen)" == "$1" ]; }
screen_and_cursor_are() { screen_is "$1" && [ "$(cursor)" == "$2" ]; }
status_written() { [ -s "$work/status" ]; }
# wine's console is a process of its own that draws in the terminal what the program wrote: it
# may not yet have drawn it all when the program's exit status is written. Waits up to 30 s
# for the screen and the cursor; the checks that follow tell what differs.
settled() { wait_for 30 screen_and_cursor_are "$1" "$2" || true; }
terminal_is_raw() { stty -F "$(tmux_ display-message -p -t tabulate '#{pane_tty}')" -a |
  grep -qw -- -icanon; }

# Starts a program as the pane's own command, so that the terminal is blank when wine's console
# takes it over: it repaints only the cells that change. The pane stays open after the program
# has ended, for a last look at the screen.
start() {  # program, redirections ("" for none), rows of the terminal (default 25)
  rm -f "$work/status"
  # Each run gets a server of its own: a new one on the last one's socket could meet it still
  # shutting down, and go down with it.
  runs=$((${runs:-0} + 1))
  socket="tabulate-wine-$$-$RANDOM-$runs"
  tmux_ -f /dev/null start-server \; set-option -g status off \; \
    new-session -d -s tabulate -x 80 -y "${3:-25}" \
    "$(printf '%q ' "$wine_run" "$prefix" "$1") $2; echo \$? >'$work/status'; sleep 600"
}

finish() {  # what
  tmux_ send-keys -t tabulate Enter
  if wait_for 30 status_written; then
    expect_eq "$1: exit status" 0 "$(cat "$work/status")"
  else
    fail "$1: the program did not end after Enter"
  fi
  tmux_ kill-server 2>/dev/null
}

# --- the report, then Enter ------------------------------------------------------------------
start "$tabulate" ""
expect_eq "the terminal" "80x25" "$(tmux_ display-message -p -t tabulate \
  '#{pane_width}x#{pane_height}')"
report=$(expected_screen "")
if wait_for 90 screen_and_cursor_are "$report" "$prompt_width,9"; then pass; else
  fail "report: screen and cursor differ after 90 s; cursor $(cursor), screen:"
  diff <(echo "$report") <(echo "$(screen)")
fi
finish "report"

# --- a window one row high: every line scrolls it, and each scroll blanks the row -------------
start "$tabulate" "" 1
prompt_alone="Жми клавишу \"Enter\" закрыть окно программы."
if wait_for 90 screen_and_cursor_are "$prompt_alone" "$prompt_width,0"; then pass; else
  fail "one row: cursor $(cursor), screen [$(screen)]"
fi
finish "one row"

# --- a typed line: overtyping, Backspace inside the line does nothing ------------------------
start "$tabulate" ""
if wait_for 90 screen_is "$report"; then
  tmux_ send-keys -t tabulate a b c Left Left X BSpace
  if wait_for 30 screen_and_cursor_are "$(expected_screen aXc)" "$((prompt_width + 2)),9"; then
    pass
  else
    fail "typed line: cursor $(cursor), screen:"
    diff <(echo "$(expected_screen aXc)") <(echo "$(screen)")
  fi
else
  fail "typed line: the report did not appear"
fi
finish "typed line"

# Types TEXT (Cyrillic) once the report is there, and expects it stored and echoed behind the
# prompt; then Enter ends the program. WHAT names the case.
expect_typed_cyrillic() {  # what, text
  if wait_for 90 screen_is "$report"; then
    tmux_ send-keys -t tabulate -l "$2"
    if wait_for 30 screen_and_cursor_are "$(expected_screen "$2")" "$((prompt_width + ${#2})),9"
    then
      pass
    else
      fail "$1: cursor $(cursor), screen:"
      diff <(echo "$(expected_screen "$2")") <(echo "$(screen)")
    fi
  else
    fail "$1: the report did not appear; screen:"
    screen
  fi
  finish "$1"
}

# --- typed Cyrillic: stored and echoed as code page 1251's bytes, not the input page's --------
start "$tabulate" ""
expect_typed_cyrillic Cyrillic жЖёЯя

# --- a Western system (ANSI code page 1252), the console starting at 437, 850 or 65001 -------
# The texts are shown, and typed Cyrillic stored and echoed, in their own code page, 1251,
# whatever the system's and the console's pages are.
for code_page in 437 850 65001; do
  LC_ALL=C.UTF-8 start cmd "/c 'chcp $code_page >nul & Z:$tabulate'"
  expect_typed_cyrillic "Western system, console at $code_page" жЯ
done

# --- Esc erases the whole line (wine reports it without its character) -----------------------
start "$tabulate" ""
if wait_for 90 screen_is "$report"; then
  tmux_ send-keys -t tabulate a b c Left
  wait_for 30 screen_is "$(expected_screen abc)"
  tmux_ send-keys -t tabulate Escape
  # A terminal's Esc followed at once by another byte may be read as Alt with that key; a pause
  # keeps the two apart.
  sleep 0.5
  tmux_ send-keys -t tabulate x
  if wait_for 30 screen_and_cursor_are "$(expected_screen x)" "$((prompt_width + 1)),9"; then
    pass
  else
    fail "Esc: cursor $(cursor), screen:"
    diff <(echo "$(expected_screen x)") <(echo "$(screen)")
  fi
else
  fail "Esc: the report did not appear"
fi
finish "Esc"

# --- standard input from a file: its bytes are typed, its CR is Enter -----------------------
printf '\xc4\xe0-abc\r' >"$work/typed"  # "Да-abc" in Windows-1251
start "$tabulate" "<'$work/typed'"
if wait_for 90 status_written; then
  expect_eq "typed from a file: exit status" 0 "$(cat "$work/status")"
  settled "$(expected_screen Да-abc)" "0,10"
  expect_eq "typed from a file: the line echoed behind the prompt" "$(expected_screen Да-abc)" \
    "$(screen)"
  expect_eq "typed from a file: the cursor after Enter" "0,10" "$(cursor)"
else
  fail "typed from a file: the program did not end"
fi
tmux_ kill-server 2>/dev/null

# --- standard input empty: the report, then its end finishes the line as Enter ---------------
start "$tabulate" "</dev/null"
if wait_for 90 status_written; then
  expect_eq "empty input: exit status" 0 "$(cat "$work/status")"
  settled "$report" "0,10"
  expect_eq "empty input: the report" "$report" "$(screen)"
  expect_eq "empty input: the cursor after Enter" "0,10" "$(cursor)"
else
  fail "empty input: the program did not end"
fi
tmux_ kill-server 2>/dev/null

# --- 1 MiB from a file, no line end: 254 bytes typed, the rest dropped, the end is Enter -------
# The bytes after the 254th cost no console call, so the run ends in seconds (its time is
# measured by bench/windows_long_input.sh); the limit only keeps a broken run from hanging.
head -c 1048576 /dev/zero | tr '\0' x >"$work/long"
start "$tabulate" "<'$work/long'"
if wait_for 240 status_written; then
  expect_eq "1 MiB without a line end: exit status" 0 "$(cat "$work/status")"
  # The prompt's row takes 37 of the bytes, two whole rows 160, the last row the other 57.
  long_screen=$(
    expected_screen "$(printf 'x%.0s' $(seq $((80 - prompt_width))))" |
      head -n "$(grep -c '' "$report_file")"
    for _ in 1 2; do printf 'x%.0s' $(seq 80); echo; done
    printf 'x%.0s' $(seq $((254 - (80 - prompt_width) - 160))); echo
  )
  expect_eq "1 MiB without a line end: the line's 254 bytes echoed" "$long_screen" "$(screen)"
  expect_eq "1 MiB without a line end: the cursor after Enter" "0,13" "$(cursor)"
else
  fail "1 MiB without a line end: the program did not end"
fi
tmux_ kill-server 2>/dev/null

# --- a console control event while the program waits: it ends, the code page stays -----------
# The driver sets the console to 437, starts the program, waits until it echoes a typed "q"
# (then it waits for the next key, in code page 1251), generates the event for the whole console
# and reports. The default action ends the program with the platform's status: wine's is 0,
# Windows' STATUS_CONTROL_C_EXIT; the cursor, still behind the "q", tells that end from one by
# Enter. wine's console generates no Ctrl+Break event for a program: that case is
# skipped when the driver finds the event refused.
windows_path() { WINEPREFIX=$prefix WINEDEBUG=-all winepath -w "$1" 2>/dev/null; }
waiting_line="waiting in 1251 with the cursor at $((prompt_width + 1)),9"
left_line="left in 437 with the cursor at $((prompt_width + 1)),9"
for event in ctrl-c ctrl-break; do
  rm -f "$work/control"
  start "$driver" "$(printf '%q ' "$(windows_path "$work")\\control" 437 "$event" \
    "$(windows_path "$tabulate")")"
  if ! wait_for 120 status_written; then
    fail "$event: the driver did not end"
  elif [ "$event" = ctrl-break ] &&
    [ "$(tr -d '\r' <"$work/control")" = "failed: the console generates no such event" ]; then
    echo "SKIP: $event: wine's console generates no such event"
  else
    mapfile -t result < <(tr -d '\r' <"$work/control" 2>/dev/null)
    expect_eq "$event: the driver's exit status" 0 "$(cat "$work/status")"
    expect_eq "$event: the program waiting" "$waiting_line" "${result[0]:-}"
    case ${result[1]:-} in
      "ended with 0x00000000" | "ended with 0xC000013A") pass ;;
      *) fail "$event: the program's end: [${result[1]:-}]" ;;
    esac
    expect_eq "$event: the console it left" "$left_line" "${result[2]:-}"
  fi
  tmux_ kill-server 2>/dev/null
done

# --- standard output to a file: nothing shown, the file stays empty, Enter ends it -----------
start "$tabulate" ">'$work/out'"
if wait_for 90 terminal_is_raw; then pass; else fail "redirected: wine's console never started"; fi
expect_eq "redirected: nothing on screen" "$(for _ in $(seq 24); do echo; done)" "$(screen)"
finish "redirected"
expect_eq "redirected: the file stays empty" 0 "$(stat -c %s "$work/out" 2>/dev/null)"

# --- a fault: the screen up to it, the report on standard error, status 208 ------------------
start "$tabulate_z0" "2>'$work/err'"
if wait_for 90 status_written; then
  expect_eq "z = 0: exit status" 208 "$(cat "$work/status")"
  head_only=$(head -n 3 "$report_file" | sed 's/, z = 1 ,/, z = 0 ,/')
  settled "$head_only" "0,3"
  expect_eq "z = 0: the screen up to the fault" "$head_only" "$(screen)"
  expect_eq "z = 0: the cursor after the table's head" "0,3" "$(cursor)"
  if grep -q '^Runtime error 208 at \$[0-9A-F]\{8\}'$'\r''$' "$work/err"; then pass; else
    fail "z = 0: no report on standard error: $(cat -A "$work/err")"
  fi
else
  fail "z = 0: the program did not end"
fi
tmux_ kill-server 2>/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
