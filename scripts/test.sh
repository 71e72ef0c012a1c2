#!/usr/bin/env bash
# Every test: the Linux suite, then each further stage that exists.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
for stage in test-linux test-abi test-sanitizers test-fuzz test-windows test-msvc-host test-packages; do
  if [ -x "scripts/$stage.sh" ]; then
    echo "=== $stage"
    "scripts/$stage.sh"
  fi
done
echo "=== all tests passed in $(( $(date +%s) - started )) s"
