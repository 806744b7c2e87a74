#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own, creating the prefix on first use.
#
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#        wine-run.sh --retry-start PREFIX PROGRAM [ARGUMENT...]
#        wine-run.sh PREFIX              (only creates the prefix)
#        wine-run.sh --stop PREFIX       (ends every program of the prefix, and its server)
#
# With --retry-start, for a GoogleTest program (its first line comes before its first test,
# its report last): when the program ends having written nothing to its standard output, it
# never ran (its start failed, for a reason other than the one below), and it is started
# again, at most three times in all, each time saying so on standard error with its exit
# status and whether the keeper (below) was running. A program that wrote anything is never
# started again, whatever its exit status. Now and then wine's own process trips, once the
# program has ended, over an assertion of the C library's loader as it unloads its libraries
# ("Inconsistency detected by ld.so: dl-fini.c"), and ends with status 127: when that is the
# only thing amiss, the program's report, complete, every test passed, is its result, and the
# script says so.
#
# Every wine program runs without address randomization (setarch -R), and so do the programs
# wine starts for it (its console, its services), which inherit that. wine maps the shared user
# data at 0x7ffe0000 as it starts; its loader lies at 0x7d000000, and the kernel puts a 64-bit
# process's heap anywhere in the gigabyte above its program: now and then (about one start in
# a few thousand) the heap lies over that address, and wine ends at once with status 1 ("failed
# to map the shared user data", an error WINEDEBUG=-all hides). Without randomization the heap
# follows the loader directly.
#
# The prefix gets no graphics driver: in a fresh prefix wine's console stalls on key input
# while wine tries to start its desktop. Mono and Gecko are switched off, so that creating the
# prefix never offers to fetch them. Several test jobs may start at once; a lock makes one of
# them create the prefix while the others wait.
#
# Where the keeper program is built beside the prefix (wine_keeper.exe in the prefix's folder),
# it is started before the first program and kept running until --stop: see wine_keeper.cpp
# for why. It runs detached, with its output in PREFIX.keeper.out, and holds the lock
# PREFIX.keeper while it runs.
set -eu
stop=false
retry_start=false
case $1 in
  --stop) stop=true; shift ;;
  --retry-start) retry_start=true; shift ;;
esac
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

if $stop; then
  [ -d "$prefix" ] || exit 0
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  exit 0
fi

keeper=$(dirname "$prefix")/wine_keeper.exe
keeper_lock=$prefix.keeper
keeper_out=$prefix.keeper.out

keeper_running() { ! flock -n "$keeper_lock" true; }

# Starts the keeper and waits until it runs. A start can meet wine's server in the middle of
# shutting down, and then the keeper ends at once: it is tried again.
start_keeper() {
  local attempt pid waited
  for attempt in 1 2 3 4 5; do
    rm -f "$keeper_out"
    setsid -w flock -n -o "$keeper_lock" setarch -R wine "$keeper" </dev/null >"$keeper_out" \
      2>&1 9>&- &
    pid=$!
    for ((waited = 0; waited < 600; waited++)); do
      if grep -q ready "$keeper_out" 2>/dev/null; then return 0; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wineserver -w >/dev/null 2>&1 || true
  done
  echo "wine-run.sh: the keeper of $prefix does not start" >&2
  return 1
}

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.tabulate-ready" ]; then
    setarch -R wineboot -i </dev/null >/dev/null 2>&1
    setarch -R wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    # The server ends before the prefix is called ready, so that no program started next
    # meets it shutting down.
    wineserver -w >/dev/null 2>&1 || true
    touch "$prefix/.tabulate-ready"
  fi
  if [ $# -gt 0 ] && [ -e "$keeper" ] && ! keeper_running; then start_keeper; fi
) 9>"$prefix.lock"

[ $# -eq 0 ] && exit 0
$retry_start || exec setarch -R wine "$@"

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# GoogleTest's report of a run in which every test passed: its PASSED line, no FAILED line.
all_passed() { grep -q '^\[  PASSED  \] [0-9]* tests\?\.$' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; }
for attempt in 1 2 3; do
  started=$(date +%s.%N)
  set +e
  # The copier of standard error holds the pipe to the second tee too: once the pipeline has
  # ended, both copies are whole.
  setarch -R wine "$@" 2> >(tee "$err" >&2) | tee "$out"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -eq 127 ] && grep -q '^Inconsistency detected by ld.so: dl-fini.c' "$err" &&
     all_passed; then
    echo "wine-run.sh: $1 passed every test; wine's process then failed in the C library's" \
      "loader (status 127), which is not the program's result" >&2
    exit 0
  fi
  [ -s "$out" ] && exit "$status"
  keeper="not running"
  if (flock 9 && keeper_running) 9>"$prefix.lock"; then keeper=running; fi
  echo "wine-run.sh: $1 ended with status $status after" \
    "$(echo "$(date +%s.%N) $started" | awk '{printf "%.2f", $1 - $2}') s without writing a line" \
    "(start $attempt of 3; the keeper $keeper)" >&2
  [ "$attempt" -lt 3 ] && echo "wine-run.sh: starting $1 again" >&2
done
exit $((status == 0 ? 1 : status))
