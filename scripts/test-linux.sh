#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Linux suite (CMakePresets.json: linux, in build/) and runs it
# through CTest. Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test fuzz
cmake --preset linux "$@" >/dev/null
cmake --build --preset linux -j"$(nproc)"
ctest --preset linux -j"$(nproc)"
