#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every test: the formatting check, the Linux suite, the ABI guard, the
# sanitizer runs, the Windows suite under Wine (x86-64, then i686 under 32-bit
# Wine in a userland of its own), the Microsoft-ABI host and the packages. A
# stage that is missing fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
for stage in check-format test-linux test-abi test-sanitizers test-windows test-windows-i686 test-msvc-host test-packages; do
  echo "=== $stage ($(( $(date +%s) - started )) s so far)"
  "scripts/$stage.sh"
done
echo "=== all tests passed in $(( $(date +%s) - started )) s"
