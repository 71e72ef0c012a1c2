#!/usr/bin/env bash
# Builds the Linux suite and runs it through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test fuzz
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 300)
