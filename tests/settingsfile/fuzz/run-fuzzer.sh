#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the INI reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time from the seed
# corpus. New inputs go to WORK_DIR/corpus, never into the repository.
# Usage: run-fuzzer.sh CLANGXX SOURCE_DIR WORK_DIR [SECONDS]
set -eu
clangxx=$1
source_dir=$2
work_dir=$3
seconds=${4:-10}
here=$source_dir/tests/settingsfile/fuzz
mkdir -p "$work_dir/corpus"
"$clangxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$source_dir/platform/commonelement" \
    "$here/IniDocumentFuzzer.cpp" "$source_dir/platform/commonelement/IniDocument.cpp" \
    "$source_dir/platform/commonelement/Utf16Text.cpp" \
    -o "$work_dir/ini_document_fuzzer"
cd "$work_dir"
exec ./ini_document_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 "$work_dir/corpus" "$here/corpus"
