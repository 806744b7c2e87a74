#!/usr/bin/env bash
# lintian_test.sh CPACK BUILD_DIR
# Makes the Debian packages (the program's and its debugging symbols') and checks them with
# lintian at its default level: every tag it shows is a fault. The one deliberate choice, the
# static link, is overridden inside the package, its reason beside it.
set -euo pipefail
cpack=$1 build=$2
command -v lintian >/dev/null || { echo "lintian is not installed (Debian: lintian)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
packages=("$work"/package/*.deb "$work"/package/*.ddeb)
status=0
tags=$(lintian "${packages[@]}" 2>"$work/errors") || status=$?
if [ -n "$tags" ] || [ "$status" -ne 0 ]; then
  echo "lintian (status $status) on ${packages[*]##*/}:"
  echo "$tags"
  cat "$work/errors"
  exit 1
fi
echo "lintian clean: ${packages[*]##*/}"
