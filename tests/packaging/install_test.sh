#!/usr/bin/env bash
# install_test.sh CPACK CMAKE BUILD_DIR [ADDR2LINE]
# Installs the build into a temporary prefix and runs the installed program with its standard
# input at its end (Enter at once: status 0); then makes the Debian package and checks that it
# holds the program and its documents, and that the debugging symbols' package beside it reads
# the packaged program's addresses as the build's program does.
set -euo pipefail
cpack=$1 cmake=$2 build=$3 addr2line=${4:-addr2line}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/tabulate share/doc/tabulate/README.md share/doc/tabulate/LICENSE \
  share/man/man1/tabulate.1; do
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
# Laid out as Debian's tools lay a package out: the licence in the copyright file only, the
# changelog and the manual page compressed.
for file in ./usr/share/doc/tabulate/copyright ./usr/share/doc/tabulate/changelog.gz \
  ./usr/share/man/man1/tabulate.1.gz; do
  grep -q " $file\$" <<<"$listing" || { echo "not in $deb: $file"; echo "$listing"; exit 1; }
done
for file in ./usr/share/doc/tabulate/LICENSE ./usr/share/man/man1/tabulate.1; do
  if grep -q " $file\$" <<<"$listing"; then echo "in $deb: $file"; exit 1; fi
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
# The packaged program is stripped; its symbols are in the .ddeb beside it, under its build ID.
# At the program's fixed addresses (a failure report's), they give the same functions and lines
# as the build's program: those of its entry and of the run.
ddeb=$(ls "$work"/package/*.ddeb)
[ "$(dpkg-deb -f "$ddeb" Package)" = tabulate-dbgsym ] ||
  { echo "no symbols' package: $ddeb"; exit 1; }
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$ddeb" "$work/root"
packaged=$work/root/usr/bin/tabulate
if LC_ALL=C readelf -S "$packaged" | grep -q -E ' \.(symtab|debug_info|comment) '; then
  echo "the packaged program is not stripped:"; LC_ALL=C readelf -S "$packaged"; exit 1
fi
build_id=$(LC_ALL=C readelf -n "$packaged" | sed -n 's/^ *Build ID: *//p')
symbols=$work/root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[ -n "$build_id" ] && [ -f "$symbols" ] || { echo "no symbols for build ID '$build_id'"; exit 1; }
text() {  # the address and size of the code
  LC_ALL=C readelf -S -W "$1" |
    sed -n -E 's/.* \.text +PROGBITS +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+) .*/\1 \2/p'
}
[ -n "$(text "$packaged")" ] && [ "$(text "$packaged")" = "$(text "$build/tabulate")" ] ||
  { echo "the packaged program's code is not at the build's addresses"; exit 1; }
addresses=()
nm=${addr2line%addr2line}nm
for function in main TabulationRun; do
  address=$("$nm" -C "$build/tabulate" |
    awk -v f="$function" '!found && ($3 == f || $3 ~ "^" f "\\(") { print $1; found = 1 }')
  [ -n "$address" ] || { echo "no function $function in $build/tabulate"; exit 1; }
  addresses+=("0x$address")
done
expected=$("$addr2line" -f -C -e "$build/tabulate" "${addresses[@]}")
read_back=$("$addr2line" -f -C -e "$symbols" "${addresses[@]}")
[ "$read_back" = "$expected" ] && [[ $expected != *'??'* ]] ||
  { echo "the symbols' package reads ${addresses[*]} as"; echo "$read_back"
    echo "not as"; echo "$expected"; exit 1; }
echo "installed and packaged: $(basename "$deb"), $(basename "$ddeb")"
