#!/usr/bin/env bash
# Builds of the program whose data make the arithmetic fault, run under wine: the exit status is
# the failure number, and standard error holds the four-line report, CR LF line ends:
#
#   Runtime error 208 at $XXXXXXXX
#     $XXXXXXXX
#     $YYYYYYYY          the one caller: the entry
#   (empty line)
#
# The addresses are offsets in the .exe; with the image base added, addr2line must find the
# fault in TabulationRun at the step that faulted, and the caller in main.
#
# usage: failure_report_test.sh WINE_RUN PREFIX NUMBER PROGRAM [NUMBER PROGRAM...]
set -u
wine_run=$1 prefix=$2
shift 2
addr2line=x86_64-w64-mingw32-addr2line
objdump=x86_64-w64-mingw32-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
expect_eq() {  # what, expected, actual
  if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}

# The source step each fault must be signalled at, by failure number.
declare -A step=([208]='settle\(r\)' [207]='settle\(q\)' [205]='settleStore\(u\)')

# A file's whole content, trailing newlines and CRs included.
content() { cat "$1"; printf x; }

# An offset of the report as the address addr2line knows: the linker's image base added.
image_address() {  # executable, hex offset
  local base
  base=$("$objdump" -p "$1" | awk '$1 == "ImageBase" { print $2 }')
  printf '0x%x' $((0x$base + 0x$2))
}

# The function whose code holds an address: the outermost of its inline chain.
function_at() {  # executable, address
  "$addr2line" -f -i -C -e "$1" "$2" | awk 'NR % 2 == 1 { name = $0 } END { print name }'
}

# Every source line of the inline chain at an address.
code_lines() {  # executable, address
  "$addr2line" -i -e "$1" "$2" | while IFS=: read -r file line; do
    line=${line%% *}
    [ -f "$file" ] && sed -n "${line}p" "$file"
  done
}

check_fault() {  # failure number, executable
  local number=$1 program=$2 name
  name="$(basename "$program") ($number)"
  # The limit only keeps a build that does not fault from waiting for a key for ever.
  timeout 120 "$wine_run" "$prefix" "$program" </dev/null >"$work/out" 2>"$work/err"
  expect_eq "$name: exit status" "$number" $?
  expect_eq "$name: standard output is a file and stays empty" 0 "$(stat -c %s "$work/out")"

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

  local at function
  at=$(image_address "$program" "$address")
  function=$(function_at "$program" "$at")
  expect_eq "$name: fault in the run's frame" "TabulationRun()" "$function"
  if code_lines "$program" "$at" | grep -qE "${step[$number]}"; then pass; else
    fail "$name: fault not signalled at [${step[$number]}]: $(code_lines "$program" "$at" |
      tr '\n' '|')"
  fi
  function=$(function_at "$program" "$(image_address "$program" "$caller")")
  expect_eq "$name: the one caller is the entry" "main" "$function"
}

while [ $# -ge 2 ]; do
  check_fault "$1" "$2"
  shift 2
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
