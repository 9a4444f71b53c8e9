#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 (the Allegro library from
# Debian's source, fetched and built once per machine into the cache folder
# of scripts/package-common.sh)
# and writes dist/lifetoy-<version>-windows-x64.zip: lifetoy.exe, README.txt,
# LICENSE.txt and the library's licence, in a folder of the zip's name.
# Checks the program as a Windows file (scripts/check-windows-exe.py). The same source
# makes the same zip, byte for byte: the build path is mapped away, every
# time stamp is SOURCE_DATE_EPOCH (scripts/source-date-epoch.sh), and the
# entries' order and modes are fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/package-common.sh
SOURCE_DATE_EPOCH=$(bash scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

# The library's build, made at configure time, takes these flags too.
export CFLAGS="-ffile-prefix-map=$PWD=." CXXFLAGS="-ffile-prefix-map=$PWD=."
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLIFETOY_TESTS=OFF -DLIFETOY_CACHE="$(cache_dir)" >/dev/null
cmake --build build-windows -j"$(nproc)"

name=lifetoy-$(cat build-windows/version)-windows-x64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build-windows --prefix "$work/$name" >/dev/null
x86_64-w64-mingw32-strip "$work/$name/lifetoy.exe"
# The program as it ships: Windows' own DLLs only, its protections, its
# icon, version information and manifest.
python3 scripts/check-windows-exe.py "$work/$name/lifetoy.exe"
find "$work/$name" -type d -exec chmod 0755 {} +
find "$work/$name" -type f -exec chmod 0644 {} +
chmod 0755 "$work/$name/lifetoy.exe"
find "$work/$name" -exec touch --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p dist
zip=$PWD/dist/$name.zip
rm -f "$zip"
# zip writes local times: UTC, so that the time zone leaves no trace; -X
# leaves out owners and extra time fields; entries go in in name order.
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$zip" -@)
echo "wrote dist/$name.zip ($(stat -c %s "$zip") bytes):"
unzip -l "$zip"
