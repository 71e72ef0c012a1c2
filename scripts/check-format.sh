#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked C++ source is not formatted as .clang-format says, or
# a source, script or build file does not name its licence on its first line.
# To fix: clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh format
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} sources as .clang-format says"
scripts/check-licence-lines.py
