#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the SIP datagram parser's fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it for a bounded time
# from the seed corpus. New inputs go to WORK_DIR/corpus, never into the
# repository.
# Usage: run-fuzzer.sh CLANGXX SOURCE_DIR WORK_DIR [SECONDS]
set -eu
clangxx=$1
source_dir=$2
work_dir=$3
seconds=${4:-10}
here=$source_dir/platform/sipstack
mkdir -p "$work_dir/corpus"
"$clangxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$here" \
    "$here/fuzz/SipParserFuzz.cpp" "$here/SipMessageParser.cpp" "$here/SipReply.cpp" \
    -o "$work_dir/sip_parser_fuzzer"
cd "$work_dir"
exec ./sip_parser_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 "$work_dir/corpus" "$here/fuzz/corpus"
