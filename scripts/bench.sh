#!/usr/bin/env bash
# Builds the program, the floor and the benchmarks (installing what is
# missing), then prints one table: what a user feels, program beside floor,
# idle CPU beside the idle floor, then the program's own work beside its
# floor; then what a user feels on screens at 150 % and 200 %, where both
# windows are 1.5 and 2 times the size; then the Windows program's idle CPU
# under Wine, beside the idle floor built for Windows; then what a user of
# the web page feels in each browser engine (Chromium, Firefox ESR,
# WebKitGTK), beside a plain canvas page in the same browser, and the
# browser's idle CPU beside the same browser on a blank page.
# Usage: bench.sh [CLICKS] [STARTS] [ENTERS]   (defaults: 200 clicks, 10 starts, 100 Enters)
set -euo pipefail
cd "$(dirname "$0")/.."
# The browsers and Wine, beside what the web page's build needs.
bash scripts/deps.sh tests
# The web page and the Windows zip, built afresh from this source
# (build-web/, build-windows/, dist/); the zip's program is measured as it
# ships, unpacked into build-bench/windows/, and the floor is built for
# Windows in the program's own build tree.
bash scripts/package-web.sh >/dev/null
bash scripts/package-windows.sh >/dev/null
cmake --build build-windows --target floor -j"$(nproc)" >/dev/null
version=$(cat build-web/version)
page=$PWD/dist/lifetoy-$version-web.html
rm -rf build-bench/windows
mkdir -p build-bench/windows
unzip -q "dist/lifetoy-$version-windows-x64.zip" -d build-bench/windows
exe=$PWD/build-bench/windows/lifetoy-$version-windows-x64/lifetoy.exe
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLIFETOY_WEB_PAGE="$page" \
  -DLIFETOY_WINDOWS_EXE="$exe" >/dev/null
cmake --build build-bench --target lifetoy floor e2e_bench micro_bench web_bench wine_bench \
  -j"$(nproc)" >/dev/null
# The Wine prefix, made as the Windows tests make theirs (once: about 15 s).
bash tests/e2e/wine_prefix.sh "$PWD/build-bench/wine-prefix" 1024x768 96 >/dev/null

# One table: what a user feels (program and floor take turns in one X
# server), then the program's own work beside its floor.
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}" "${3:-100}"
./build-bench/bench/micro_bench
echo
echo "On a screen at 150 % (Xft.dpi 144), both windows 1.5 times the size:"
echo
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}" "${3:-100}" 1.5
echo
echo "On a screen at 200 % (Xft.dpi 192), both windows twice the size:"
echo
./build-bench/bench/e2e_bench ./build-bench/lifetoy ./build-bench/bench/floor "${1:-200}" "${2:-10}" "${3:-100}" 2

echo
echo "Under Wine (the Windows program beside the idle floor built for Windows), in a"
echo "1024 x 768 virtual desktop; every process of the Wine session:"
echo
./build-bench/bench/wine_bench "$exe" build-windows/bench/floor.exe build-bench/wine-prefix

for browser in chromium:Chromium firefox:"Firefox ESR" webkit:WebKitGTK; do
  echo
  echo "In ${browser#*:} (the web page beside bench/floor.html, the same board drawn with"
  echo "plain canvas calls; for idle CPU, every process of the browser beside the same"
  echo "browser on bench/blank.html), on a 1024 x 768 screen:"
  echo
  LIFETOY_WEB_BROWSER=${browser%%:*} ./build-bench/bench/web_bench "$page" bench/floor.html \
    bench/blank.html "${1:-200}" "${3:-100}"
done
