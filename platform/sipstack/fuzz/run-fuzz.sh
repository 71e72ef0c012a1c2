#!/bin/sh
# Builds the SIP parser's fuzz target with clang and runs it for a short,
# bounded time from the seed corpus. Usage: run-fuzz.sh [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build="$root/build-fuzz"
seconds=${1:-10}
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DBASEMGR_FUZZ=ON -DBASEMGR_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sip_parser_fuzz -j2
mkdir -p "$build/fuzz-corpus"
exec "$build/bin/sip_parser_fuzz" -max_total_time="$seconds" -max_len=4096 "$build/fuzz-corpus" "$here/corpus"
