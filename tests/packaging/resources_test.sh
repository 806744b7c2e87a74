#!/usr/bin/env bash
# resources_test.sh WINDRES EXE VERSION
# tabulate.exe carries its version (the project's) and its manifest: run with the starter's
# rights, written for Windows 7 to 11, and no active code page of its own.
set -euo pipefail
windres=$1 exe=$2 version=$3
resources=$("$windres" -i "$exe" -O rc)
fail() { echo "$exe: $1"; echo "$resources"; exit 1; }

IFS=. read -r major minor patch <<<"$version"
for field in FILEVERSION PRODUCTVERSION; do
  grep -q "^ $field $major, $minor, $patch, 0\$" <<<"$resources" || fail "no $field $version"
done
for value in "FileVersion\", \"$version\"" "ProductVersion\", \"$version\"" \
  "OriginalFilename\", \"tabulate.exe\""; do
  grep -qF "VALUE \"$value" <<<"$resources" || fail "no version string $value"
done

manifest=$(sed -n '/^1 24 /,/^END/p' <<<"$resources")
[ -n "$manifest" ] || fail "no manifest (resource 1 of type 24)"
grep -qF 'requestedExecutionLevel level=""asInvoker""' <<<"$manifest" || fail "not asInvoker"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -qF "supportedOS Id=\"\"{$os}\"\"" <<<"$manifest" || fail "no supportedOS $os"
done
if grep -qi 'activeCodePage' <<<"$manifest"; then fail "the manifest sets an active code page"; fi
echo "$(basename "$exe"): version $version, manifest asInvoker for Windows 7 to 11"
