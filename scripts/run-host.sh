#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the component, its stand-ins and the host program, then runs the
# host program's typical run. Arguments go to the program (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
build=${BUILD_DIR:-build-host}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASEMGR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/bin/basemgr-host" "$@"
