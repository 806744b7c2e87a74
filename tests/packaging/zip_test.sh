#!/usr/bin/env bash
# zip_test.sh CPACK CMAKE BUILD_DIR
# Makes the Windows build's .zip and checks that it holds tabulate.exe beside its README.
set -euo pipefail
cpack=$1 cmake=$2 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/*.zip)
listing=$(cd "$work" && "$cmake" -E tar tf "$zip")
for file in tabulate.exe README.md LICENSE; do
  grep -q "/$file\$" <<<"$listing" || { echo "not in $zip: $file"; echo "$listing"; exit 1; }
done
echo "packaged: $(basename "$zip")"
