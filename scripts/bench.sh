#!/usr/bin/env bash
# Builds the program, the floor and the benchmarks (installing what is
# missing), then prints one table: what a user feels, program beside floor,
# then the program's own work beside its floor; then what a user feels on a
# screen at 200 %, where both windows are twice the size; then what a user
# of the web page feels in Chromium, beside a plain canvas page.
# Usage: bench.sh [CLICKS] [STARTS] [ENTERS]   (defaults: 200 clicks, 10 starts, 100 Enters)
set -euo pipefail
cd "$(dirname "$0")/.."
# Chromium, beside what the web page's build needs.
bash scripts/deps.sh tests
# The web page, built afresh from this source (build-web/, dist/).
bash scripts/package-web.sh >/dev/null
page=$PWD/dist/lifetoy-$(cat build-web/version)-web.html
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLIFETOY_WEB_PAGE="$page" >/dev/null
cmake --build build-bench --target lifetoy floor e2e_bench micro_bench web_bench -j"$(nproc)" >/dev/null

# One table: what a user feels (program and floor take turns in one X
# server), then the program's own work beside its floor.
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}" "${3:-100}"
./build-bench/bench/micro_bench
echo
echo "On a screen at 200 % (Xft.dpi 192), both windows twice the size:"
echo
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}" "${3:-100}" 2

echo
echo "In Chromium (the web page beside bench/floor.html, the same board drawn with plain"
echo "canvas calls), on a 1024 x 768 screen:"
echo
./build-bench/bench/web_bench "$page" bench/floor.html "${1:-200}" "${3:-100}"
