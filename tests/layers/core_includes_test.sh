#!/usr/bin/env bash
# The portable core (src/tabulation, src/output) includes only the C++ standard library and its
# own headers: no operating-system header and no platform file. Fails naming each include that
# breaks the rule.
set -uo pipefail
src=${1:?usage: core_includes_test.sh <src folder>}
core_folders=(tabulation output)
include_roots=(. output)

# The headers of the C++20 standard library, the C library's included as <cname>.
standard=" algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view
  syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype "
standard=" $(echo $standard) "  # one space between names, and around them

in_core() {
  local path
  path=$(realpath -m "$1")
  for folder in "${core_folders[@]}"; do
    case $path in "$(realpath -m "$src/$folder")"/*) return 0 ;; esac
  done
  return 1
}

failures=0
for folder in "${core_folders[@]}"; do
  while IFS= read -r file; do
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        if [[ $standard != *" $header "* ]]; then
          echo "FAIL: $file includes <$header>, which is not a C++ standard header"
          failures=$((failures + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        header=${BASH_REMATCH[1]}
        found=""
        # Where the compiler looks for the core's includes: its libraries' include roots, the
        # folder above each library's own ("tabulation/standard_io.h" from src,
        # "console/console_host.h" from src/output).
        candidates=()
        for root in "${include_roots[@]}"; do candidates+=("$src/$root/$header"); done
        for candidate in "${candidates[@]}"; do
          if [ -f "$candidate" ]; then found=$candidate; break; fi
        done
        if [ -z "$found" ] || ! in_core "$found"; then
          echo "FAIL: $file includes \"$header\", which is not a file of the portable core"
          failures=$((failures + 1))
        fi
      fi
    done <"$file"
  done < <(find "$src/$folder" -name '*.h' -o -name '*.cpp' | sort)
done
[ "$failures" -eq 0 ] && echo "The portable core includes only the standard library and itself."
exit $((failures > 0))
