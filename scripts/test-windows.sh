#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the suite for Windows x86_64 with mingw-w64 and runs it through
# CTest under Wine, headless, in a fresh prefix inside the build folder
# (CMakePresets.json: windows-x86_64, in build-win/). Arguments go to the
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
build="build-win"
cmake --preset windows-x86_64 "$@" >/dev/null
cmake --build --preset windows-x86_64 -j"$(nproc)"

# The same prefix and settings as the toolchain's wine-run.sh, fresh each run.
WINEPREFIX="$(cd "$build" && pwd)/wineprefix" wineserver -k >/dev/null 2>&1 || true
rm -rf "$build/wineprefix"
. scripts/wine-session.sh
start_wine_session "$build/wineprefix" "$build/wineboot.log"
export BASEMGR_WINE_BOOTED=1
ctest --preset windows-x86_64 -j"$(nproc)"
