#!/usr/bin/env bash
# The program on a terminal that declares itself dumb (TERM=dumb): no escape sequence at all.
# The report comes as plain lines in order, the echo moves only by CR, LF and BS, and the
# keyboard is asked for no mode. Typed: "a", "b", Backspace (DEL), Enter.
#
# usage: dumb_terminal_test.sh TABULATE REPORT_FIXTURE
set -uo pipefail
tabulate=$1
report=$2
work=$(mktemp -d)
source "$(dirname "$0")/../support/emulated_program.sh"
tabulate=$(emulated_program "$tabulate" "$work")
mkfifo "$work/keys"
TERM=dumb LC_ALL=C.UTF-8 script -qfec "stty rows 25 cols 80; '$tabulate'" "$work/typescript" \
  <"$work/keys" >/dev/null 2>&1 &
runner=$!
exec 3>"$work/keys"
cleanup() {
  exec 3>&-
  kill "$runner" 2>/dev/null
  wait "$runner" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

prompt_end=$(tail -n 1 "$report" | awk '{ print $NF }')
for _ in $(seq 300); do
  grep -qF "$prompt_end" "$work/typescript" 2>/dev/null && break
  sleep 0.1
done
printf 'ab\177\r' >&3
for _ in $(seq 300); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
exec 3>&-
wait "$runner"
status=$?

# What the program sent: the typescript without script's own first and last lines.
perl -0777 -pe 's/\A[^\n]*\n//; s/\n?Script done[^\n]*\n?\z//' "$work/typescript" >"$work/sent"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "exit status $status"
if LC_ALL=C grep -q $'\033' "$work/sent"; then fail "an escape sequence: $(cat -A "$work/sent")"; fi
# No control byte but CR, LF and BS.
if perl -0777 -ne 'exit(/[\x00-\x07\x09\x0B\x0C\x0E-\x1F\x7F]/ ? 0 : 1)' "$work/sent"; then
  fail "a control byte other than CR, LF and BS: $(cat -A "$work/sent")"
fi
# The report's rows in order, the echo behind the prompt ("ab", Backspace: "a"), then Enter.
perl -0777 -pe 's/\r//g' "$work/sent" >"$work/lines"
{ perl -0777 -pe 's/\n\z//' "$report"; printf 'a\n'; } >"$work/expected"
if ! cmp -s "$work/lines" "$work/expected"; then
  fail "the lines differ: $(diff <(cat -A "$work/expected") <(cat -A "$work/lines"))"
fi
[ "$failures" -eq 0 ] && echo PASS
[ "$failures" -eq 0 ]
