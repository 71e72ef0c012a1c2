#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ABI guard: the host interfaces and the component's export against the
# committed baselines (tests/abi/BaseMgrService.abi for x86_64,
# BaseMgrService-i686.abi for the 32-bit data model and slots), then the proof
# for each that the guard catches a moved or retyped slot and accepts an
# appended one, and every library's exports against the list in docs/ABI.md.
# Reuses the Linux suite's build (RelWithDebInfo: abidw reads debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build abi
build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset linux -B "$build" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target BaseMgrService >/dev/null
python3 tests/abi/abicheck.py check --component "$build/bin/libBaseMgrService.so"
python3 tests/abi/abicheck.py fixtures
# The exports of the component and its stand-ins, against docs/ABI.md; the
# component's target builds them all.
scripts/check-exports.sh "$build"
