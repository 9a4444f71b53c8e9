#!/usr/bin/env bash
# Starts the program in a private X server and writes its first picture, with
# the pointer over the board, to docs/screenshot.png (or to the path given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"
cmake -S . -B build >/dev/null
cmake --build build --target lifetoy screenshot -j"$(nproc)"
./build/tests/screenshot ./build/lifetoy "$out" 470 330
echo "wrote $out"
