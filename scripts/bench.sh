#!/usr/bin/env bash
# Builds the program, the floor and the benchmarks (installing what is
# missing), then prints one table: what a user feels, program beside floor,
# then the program's own work beside its floor.
# Usage: bench.sh [CLICKS] [STARTS]   (defaults: 200 clicks, 10 starts)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target lifetoy floor e2e_bench micro_bench -j"$(nproc)" >/dev/null

echo "## End to end (program and floor take turns in one X server)"
echo
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}"
echo
echo "## The program's own work"
echo
./build-bench/bench/micro_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console 2>/dev/null | grep -E '_median|^Benchmark|^-' |
  sed -E 's/_median//'
