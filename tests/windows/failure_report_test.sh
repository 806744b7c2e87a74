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
# usage: failure_report_test.sh WINE_RUN PREFIX FAULT PROGRAM [FAULT PROGRAM...]
#   FAULT: the failure number, or number:step (as in failure_report_check.sh); 0 for a build
#   with other data that must still run to its end
set -u
wine_run=$1 prefix=$2
shift 2
# A list that lost its builds (or half of a pair) would check nothing of them.
if [ $# -eq 0 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: FAULT PROGRAM pairs expected, got $# arguments" >&2
  exit 2
fi
ADDR2LINE=x86_64-w64-mingw32-addr2line
objdump=x86_64-w64-mingw32-objdump

# An offset of the report as the address addr2line knows: the linker's image base added.
code_address() {  # executable, hex offset
  local base
  base=$("$objdump" -p "$1" | awk '$1 == "ImageBase" { print $2 }')
  printf '0x%x' $((0x$base + 0x$2))
}
source "$(dirname "$0")/../support/failure_report_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_fault() {  # fault, executable
  # The limit only keeps a build that does not fault from waiting for a key for ever.
  timeout 120 "$wine_run" "$prefix" "$2" </dev/null >"$work/out" 2>"$work/err"
  check_run "$1" "$2" $? "$work/out" "$work/err"
}

while [ $# -ge 2 ]; do
  check_fault "$1" "$2"
  shift 2
done

finish
