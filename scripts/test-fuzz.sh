#!/usr/bin/env bash
# Builds the SIP parser's fuzz target with clang (libFuzzer) and runs it for a
# short, bounded time from the seed corpus in platform/sipstack/fuzz/corpus.
# FUZZ_SECONDS sets the time (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz
build=${BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBASEMGR_FUZZ=ON -DBASEMGR_TESTS=OFF >/dev/null
cmake --build "$build" --target sip_parser_fuzz -j"$(nproc)"
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/bin/sip_parser_fuzz" -max_total_time="${FUZZ_SECONDS:-10}" -max_len=4096 "$corpus" platform/sipstack/fuzz/corpus
