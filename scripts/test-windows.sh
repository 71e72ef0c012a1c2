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

# The same prefix and settings as the toolchain's wine-run.sh.
WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
trap 'exit 130' INT TERM
stop_wine
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the whole run, and the prefix booted before the first test:
# otherwise each test waits seconds for the server to come and go.
wineserver -p
wineboot -i >"$build/wineboot.log" 2>&1
export BASEMGR_WINE_BOOTED=1
(cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 300)
