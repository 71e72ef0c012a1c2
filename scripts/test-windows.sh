#!/usr/bin/env bash
# Cross-builds the suite for Windows x86_64 with mingw-w64 and runs it through
# CTest under Wine, headless, in a fresh prefix inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
build=${BUILD_DIR:-build-win}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The same prefix and settings as the toolchain's wine-run.sh, fresh each run.
WINEPREFIX="$(cd "$build" && pwd)/wineprefix" wineserver -k >/dev/null 2>&1 || true
rm -rf "$build/wineprefix"
. scripts/wine-session.sh
start_wine_session "$build/wineprefix" "$build/wineboot.log"
export BASEMGR_WINE_BOOTED=1
(cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 300)
