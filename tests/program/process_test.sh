#!/usr/bin/env bash
# The program as a process: its exit status, its silence when standard output is a file, and
# the failure report of builds whose data make the arithmetic fault.
#
# usage: process_test.sh TABULATE TABULATE_Z0 TABULATE_ZNEG1 TABULATE_Z710
set -u
tabulate=$1 z0=$2 zneg1=$3 z710=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
expect_eq() {  # what, expected, actual
  if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}

# A file's whole content, trailing newlines and CRs included.
content() { cat "$1"; printf x; }

# --- normal runs -----------------------------------------------------------------------------
printf '\r' | "$tabulate" >"$work/out" 2>"$work/err"
expect_eq "Enter from a pipe: status" 0 $?
expect_eq "stdout a file: the file stays empty" 0 "$(stat -c %s "$work/out")"
expect_eq "normal run: nothing on stderr" 0 "$(stat -c %s "$work/err")"

printf 'some text\r' | "$tabulate" >/dev/null 2>&1
expect_eq "text, then Enter: status" 0 $?

"$tabulate" </dev/null >/dev/null 2>&1
expect_eq "stdin /dev/null: status" 0 $?

# --- faults ----------------------------------------------------------------------------------
# The report's source line (inline chain of the fault address) must be the step that faulted.
code_lines() {  # executable, hex offset: every source line of the inline chain
  addr2line -i -e "$1" "0x$2" | while IFS=: read -r file line; do
    line=${line%% *}
    [ -f "$file" ] && sed -n "${line}p" "$file"
  done
}

check_fault() {  # executable, failure number, pattern of the faulting step's source line
  local program=$1 number=$2 step=$3 name
  name="$(basename "$program") ($number)"
  "$program" </dev/null >"$work/out" 2>"$work/err"
  expect_eq "$name: status" "$number" $?
  expect_eq "$name: stdout a file stays empty" 0 "$(stat -c %s "$work/out")"

  local report cr=$'\r'
  report=$(content "$work/err")
  report=${report%x}
  local hex='([0-9A-F]{8})'
  local pattern="^Runtime error $number at \\\$$hex$cr"$'\n'"  \\\$$hex$cr"$'\n'"  \\\$$hex$cr"$'\n'"$cr"$'\n''$'
  if ! [[ $report =~ $pattern ]]; then
    fail "$name: report has not the four-line form: $(printf '%q' "$report")"
    return
  fi
  pass
  local address=${BASH_REMATCH[1]} again=${BASH_REMATCH[2]} caller=${BASH_REMATCH[3]}
  expect_eq "$name: second line repeats the address" "$address" "$again"

  # The outermost function of the inline chain: the steps are inlined into the run's frame.
  local function
  function=$(addr2line -f -i -C -e "$program" "0x$address" | awk 'NR % 2 == 1' | tail -n 1)
  expect_eq "$name: fault in the run's frame" "TabulationRun()" "$function"
  if code_lines "$program" "$address" | grep -qE "$step"; then pass; else
    fail "$name: fault not signalled at [$step]: $(code_lines "$program" "$address" | tr '\n' '|')"
  fi
  function=$(addr2line -f -C -e "$program" "0x$caller" | head -n 1)
  expect_eq "$name: the one caller is the entry" "main" "$function"
}

# Without optimisation the next x87 instruction may be the store of the step's own result, so
# the step's line counts as well as the wait after it.
check_fault "$z0" 208 'r = x / q|settle\(r\)'
check_fault "$zneg1" 207 'q = squareRoot|settle\(q\)'
check_fault "$z710" 205 'settleStore\(u\)'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
