# Checks of the failure report that a faulting build of the program wrote to standard error,
# shared by the process tests of every platform. Source it, then call check_failure_report.
#
# The report has four lines, each ended by CR LF:
#
#   Runtime error 208 at $XXXXXXXX
#     $XXXXXXXX
#     $YYYYYYYY          the one caller: the entry
#   (empty line)
#
# The addresses are offsets in the executable; addr2line must find the fault in TabulationRun,
# at the step that faulted, and the caller in main.
#
# Settings: ADDR2LINE (default addr2line), and code_address, a function that turns an offset of
# the report into the address addr2line knows (default: the offset itself).

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
expect_eq() {  # what, expected, actual
  if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}
# The closing line, and the status: some check ran and none failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

: "${ADDR2LINE:=addr2line}"
if ! declare -F code_address >/dev/null; then
  code_address() { printf '0x%s' "$2"; }  # executable, hex offset
fi

# A file's whole content, trailing newlines and CRs included.
file_content() { cat "$1"; printf x; }

# The function whose code holds an address: the outermost of its inline chain, since the steps
# of the arithmetic are inlined into the run's own frame.
function_at() {  # executable, address
  "$ADDR2LINE" -f -i -C -e "$1" "$2" | awk 'NR % 2 == 1 { name = $0 } END { print name }'
}

# Every source line of the inline chain at an address.
code_lines() {  # executable, address
  "$ADDR2LINE" -i -e "$1" "$2" | while IFS=: read -r file line; do
    line=${line%% *}
    [ -f "$file" ] && sed -n "${line}p" "$file"
  done
}

# The source line a fault is signalled at, by fault: the failure number, or the number and the
# step when it names a step of its own. Without optimisation the next x87 instruction may be the
# store of the step's own result, so the step's line counts as well as the wait after it. The
# exponential's overflow is raised by its own multiplication, which clang's line table names
# without the call around it.
declare -A faulting_step=(
  [208]='r = x / q|settle\(r\)'
  [207]='q = squareRoot|settle\(q\)'
  [205]='settleStore\(u\)'
  [205:exponential]='c = exponential|fmul %%st\(0\), %%st'
)

check_failure_report() {  # name, executable, fault (as faulting_step), file holding standard error
  local name=$1 program=$2 fault=$3 number=${3%%:*} report cr=$'\r' hex='([0-9A-F]{8})'
  report=$(file_content "$4")
  report=${report%x}
  local pattern="^Runtime error $number at \\\$$hex$cr"$'\n'"  \\\$$hex$cr"$'\n'"  \\\$$hex$cr"$'\n'"$cr"$'\n''$'
  if ! [[ $report =~ $pattern ]]; then
    fail "$name: report has not the four-line form: $(printf '%q' "$report")"
    return
  fi
  pass
  local address=${BASH_REMATCH[1]} again=${BASH_REMATCH[2]} caller=${BASH_REMATCH[3]}
  expect_eq "$name: second line repeats the address" "$address" "$again"

  local at step=${faulting_step[$fault]}
  at=$(code_address "$program" "$address")
  expect_eq "$name: fault in the run's frame" "TabulationRun()" "$(function_at "$program" "$at")"
  if code_lines "$program" "$at" | grep -qE "$step"; then pass; else
    fail "$name: fault not signalled at [$step]: $(code_lines "$program" "$at" | tr '\n' '|')"
  fi
  expect_eq "$name: the one caller is the entry" "main" \
    "$(function_at "$program" "$(code_address "$program" "$caller")")"
}

# The checks of a run of PROGRAM that must end as FAULT says (its failure number, or 0 for a
# normal end), given its exit status and the files its standard output and error went to: the
# status, the output file empty, and the report on standard error (nothing there for 0).
check_run() {  # fault, program, status, output file, error file
  local fault=$1 program=$2 status=$3 out=$4 err=$5 name
  name="$(basename "$program") ($fault)"
  expect_eq "$name: exit status" "${fault%%:*}" "$status"
  expect_eq "$name: standard output is a file and stays empty" 0 "$(stat -c %s "$out")"
  if [ "$fault" == 0 ]; then
    expect_eq "$name: nothing on standard error" 0 "$(stat -c %s "$err")"
  else
    check_failure_report "$name" "$program" "$fault" "$err"
  fi
}
