#!/usr/bin/env bash
# The Linux suite under AddressSanitizer + UndefinedBehaviorSanitizer (leak
# checking on) and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
jobs=$(nproc)

run_suite() {
  local build=$1 flags=$2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBASEMGR_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" -j"$jobs"
  (cd "$build" && ctest -j"$jobs" --output-on-failure --timeout 600)
}

echo "--- AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all"

echo "--- ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_suite build-tsan "-fsanitize=thread"
