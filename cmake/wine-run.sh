#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own, creating the prefix on first use.
#
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#        wine-run.sh PREFIX              (only creates the prefix)
#        wine-run.sh --stop PREFIX       (ends every program of the prefix, and its server)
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
if [ "$1" = --stop ]; then
  stop=true
  shift
fi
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
    setsid -w flock -n -o "$keeper_lock" wine "$keeper" </dev/null >"$keeper_out" 2>&1 9>&- &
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
    wineboot -i </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    # The server ends before the prefix is called ready, so that no program started next
    # meets it shutting down.
    wineserver -w >/dev/null 2>&1 || true
    touch "$prefix/.tabulate-ready"
  fi
  if [ $# -gt 0 ] && [ -e "$keeper" ] && ! keeper_running; then start_keeper; fi
) 9>"$prefix.lock"

[ $# -eq 0 ] && exit 0
exec wine "$@"
