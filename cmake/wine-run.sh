#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own, creating the prefix on first use.
#
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#        wine-run.sh PREFIX              (only creates the prefix)
#
# The prefix gets no graphics driver: in a fresh prefix wine's console stalls on key input
# while wine tries to start its desktop. Mono and Gecko are switched off, so that creating the
# prefix never offers to fetch them. Several test jobs may start at once; a lock makes one of
# them create the prefix while the others wait.
set -eu
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.tabulate-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    touch "$prefix/.tabulate-ready"
  fi
) 9>"$prefix.lock"

[ $# -eq 0 ] && exit 0
exec wine "$@"
