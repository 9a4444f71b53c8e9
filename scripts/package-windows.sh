#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 (the Allegro library from
# Debian's source, fetched and built once into build-windows/allegro-cache)
# and writes dist/lifetoy-<version>-windows-x64.zip: lifetoy.exe, README.txt,
# LICENSE.txt and the library's licence. Checks that the program imports no
# DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLIFETOY_TESTS=OFF >/dev/null
cmake --build build-windows -j"$(nproc)"

# Windows' own DLLs only: nothing that a user would have to install.
allowed='^(kernel32|user32|gdi32|ole32|winmm|ddraw|dsound|msvcrt)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p build-windows/lifetoy.exe | sed -n 's/^\s*DLL Name: //p')
if grep -viE "$allowed" <<<"$imports"; then
  echo "FAIL: lifetoy.exe imports DLLs beyond Windows' own (above)"; exit 1
fi

(cd build-windows && cpack >/dev/null)
mkdir -p dist
zip=$(ls build-windows/lifetoy-*-windows-x64.zip)
cp "$zip" dist/
echo "wrote dist/$(basename "$zip") ($(stat -c %s "$zip") bytes):"
unzip -l "dist/$(basename "$zip")"
