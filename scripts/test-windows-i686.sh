#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the suite for Windows i686 with mingw-w64 and runs all of it
# through CTest under 32-bit Wine, in the 32-bit userland of
# scripts/userland-i686.sh (a chroot where this kernel runs 32-bit programs, a
# guest under QEMU where it does not; BASEMGR_I686_WAY=guest forces the
# guest), with a fresh copy of its booted prefix (CMakePresets.json:
# windows-i686, in build-win32/). Arguments go to the configure step.
#
# A Wine that cannot run a 32-bit program may still exit 0 having run nothing,
# so the run must account for every test of the tree: each test program lists
# its tests, and CTest must have run as many as they listed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows i686
build="build-win32"
cmake --preset windows-i686 "$@" >/dev/null
cmake --build --preset windows-i686 -j"$(nproc)"

# Each test program's listing is made again in this run, under the 32-bit Wine.
find "$build/tests" -name '*\[1\]_tests.cmake' -delete
log="$build/ctest-i686.log"
status=0
scripts/userland-i686.sh --prefix "$build/wineprefix" ctest --preset windows-i686 -j"$(nproc)" 2>&1 |
  tee "$log" || status=$?

# What the tree has: the tests CMake added itself, and one listing per test
# program that the build configured.
expected=$(find "$build/tests" -name CTestTestfile.cmake -exec cat {} + | grep -c '^add_test(' || true)
empty=()
while IFS= read -r -d '' include; do
  listing=${include%_include.cmake}_tests.cmake
  count=0
  [ -f "$listing" ] && count=$(grep -c '^ *add_test(' "$listing" || true)
  [ "$count" -gt 0 ] || empty+=("$(basename "${include%\[1\]_include.cmake}")")
  expected=$((expected + count))
done < <(find "$build/tests" -name '*\[1\]_include.cmake' -print0)
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$log" | tail -1)
if [ -z "$summary" ]; then
  echo "test-windows-i686: CTest ended (status $status) without its summary: nothing or not all of the suite ran" >&2
  exit 1
fi
if [ ${#empty[@]} -gt 0 ]; then
  echo "test-windows-i686: no tests listed by ${empty[*]}: the 32-bit Wine ran nothing there" >&2
  exit 1
fi
ran=${summary##* }
if [ "$ran" -lt "$expected" ]; then
  echo "test-windows-i686: $ran tests ran, but the tree's programs list $expected" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
skipped=$(grep -c '(Skipped)$' "$log" || true)
way=$(sed -n 's/^i686 userland: \(chroot\|guest\) (.*/\1/p' "$log" | tail -1)
echo "test-windows-i686: $ran of $expected tests ran under 32-bit Wine, the $way way: $((ran - skipped)) passed, $skipped skipped"
