#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux suite under AddressSanitizer + UndefinedBehaviorSanitizer (leak
# checking on) and under ThreadSanitizer: the presets asan and tsan
# (CMakePresets.json), which set BASEMGR_SANITIZE and the sanitizers' options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
jobs=$(nproc)

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
}

echo "--- AddressSanitizer + UndefinedBehaviorSanitizer"
run_suite asan

echo "--- ThreadSanitizer"
run_suite tsan
