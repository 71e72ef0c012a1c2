#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark suite: builds in Release (build-bench), runs every benchmark,
# prints the table of ratios (each of our operations beside a peer or a limit
# measured in the same run) and draws docs/timer-growth.png.
# Arguments go to the suite, e.g. --benchmark_filter=timer to run a part of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench

build=build-bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 >/dev/null

echo "Running the benchmark suite (under three minutes); Google Benchmark's own"
echo "output goes to $build/bench-output.txt."
# The machine's load around the run, as context for the figures.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$build/bin/basemgr_bench" --table="$build/bench-table.md" --growth_data="$build/timer-growth" "$@" \
  >"$build/bench-output.txt" 2>&1 || { cat "$build/bench-output.txt"; exit 1; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
printf '\nLoad average (1, 5, 15 min) before the run: %s; after: %s; %s cores.\n' \
  "$load_before" "$load_after" "$(nproc)" >>"$build/bench-table.md"
cat "$build/bench-table.md"

# The plot needs the timer rows; a filtered run may have left them out.
if grep -qP '^\d+\t\d' "$build/timer-growth-byid.tsv" && grep -qP '^\d+\t\d' "$build/timer-growth-pass.tsv"; then
  gnuplot -e "data='$build/timer-growth'" -e "out='docs/timer-growth.png'" bench/timer-growth.gp
  echo
  echo "Plot: docs/timer-growth.png"
fi
