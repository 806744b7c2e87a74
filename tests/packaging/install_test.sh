#!/usr/bin/env bash
# install_test.sh CPACK CMAKE BUILD_DIR
# Installs the build into a temporary prefix and runs the installed program with its standard
# input at its end (Enter at once: status 0); then makes the Debian package and checks that it
# holds the program and its documents.
set -euo pipefail
cpack=$1 cmake=$2 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/tabulate share/doc/tabulate/README.md share/doc/tabulate/LICENSE; do
  [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
status=0
source "$(dirname "$0")/../support/emulated_program.sh"
mkdir "$work/programs"
"$(emulated_program "$work/prefix/bin/tabulate" "$work/programs")" </dev/null >"$work/out" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || { echo "installed program ended with $status"; cat "$work/out"; exit 1; }

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
listing=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tabulate ./usr/share/doc/tabulate/README.md; do
  grep -q " $file\$" <<<"$listing" || { echo "not in $deb: $file"; echo "$listing"; exit 1; }
done
# The package is of the program's architecture, which for a cross build is not this machine's.
machine=$(LC_ALL=C readelf -h "$work/prefix/bin/tabulate" | sed -n 's/^ *Machine: *//p')
case $machine in
  *X86-64*) architecture=amd64 ;;
  AArch64) architecture=arm64 ;;
  RISC-V) architecture=riscv64 ;;
  *) echo "no Debian architecture known for the machine $machine"; exit 1 ;;
esac
packaged=$(dpkg-deb -f "$deb" Architecture)
[ "$packaged" = "$architecture" ] ||
  { echo "a $machine program in a package for $packaged, not $architecture"; exit 1; }
# The dependencies were computed from the program as linked: the C library when the program
# loads it (the sanitizers' builds), nothing when it is linked in (a program without an
# interpreter).
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -l "$work/prefix/bin/tabulate" | grep -q 'INTERP'; then
  grep -q '^libc6 \|, libc6 ' <<<"$depends" || { echo "no computed dependencies: $depends"; exit 1; }
  [[ $depends != *:* ]] || { echo "architecture-qualified dependencies: $depends"; exit 1; }
else
  [ -z "$depends" ] || { echo "a statically linked program with dependencies: $depends"; exit 1; }
fi
echo "installed and packaged: $(basename "$deb")"
