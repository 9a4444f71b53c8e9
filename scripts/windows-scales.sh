#!/usr/bin/env bash
# Writes the pictures of the program on scaled screens: docs/windows-scales/
# holds the Windows program's first picture under this machine's Wine at 96,
# 120, 144, 168 and 192 DPI (100 % to 200 %), each the whole of a virtual
# desktop of 1024 x 768 at 96 DPI and of 2048 x 1536 above, where there is
# room for the window 1.25 to 2 times the size; docs/x11-144dpi.png and
# docs/x11-192dpi.png hold the Linux build's window on an X server that
# states Xft.dpi 144 and 192, as GNOME's and KDE's settings daemons do at
# 150 % and 200 %. Each picture is checked to be the first picture,
# exactly, before it is written.
# Usage: windows-scales.sh [ZIP]   (by default, the zip package-windows.sh makes)
set -euo pipefail
zip=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -z "$zip" ]; then
  bash scripts/package-windows.sh >/dev/null
  zip=$PWD/dist/lifetoy-$(cat build-windows/version)-windows-x64.zip
fi
cmake -S . -B build >/dev/null
cmake --build build --target lifetoy screenshot -j"$(nproc)" >/dev/null

work=$(mktemp -d)
prefix=
# Wine's server for the last prefix, and the folder Debian's Wine leaves
# for it under /tmp, go; then the scratch folder.
stop_wine() {
  [ -n "$prefix" ] || return 0
  WINEPREFIX=$prefix timeout -k 5 20 wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix timeout -k 5 20 wineserver -w 2>/dev/null || true
  local name
  name=$(cat "$prefix/wineserver" 2>/dev/null) || return 0
  [[ $name =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "${TMPDIR:-/tmp}/$name"
  prefix=
}
trap 'stop_wine; rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
exe=$(echo "$work"/zip/*/lifetoy.exe)

mkdir -p docs/windows-scales
for dpi in 96 120 144 168 192; do
  size=1024x768
  [ "$dpi" -eq 96 ] || size=2048x1536
  prefix=$work/prefix-$dpi
  bash tests/e2e/wine_prefix.sh "$prefix" "$size" "$dpi" >/dev/null
  printf '#!/bin/sh\nWINEPREFIX=%s WINEDEBUG=-all exec wine %s\n' "$prefix" "$exe" >"$work/run"
  chmod +x "$work/run"
  ./build/tests/screenshot --screen "$size" --in-desktop "$work/run" \
    "docs/windows-scales/${dpi}dpi.png"
  echo "wrote docs/windows-scales/${dpi}dpi.png ($dpi DPI, a $size desktop)"
  stop_wine
done

./build/tests/screenshot --screen 2048x1536 --dpi 144 --scale 1.5 ./build/lifetoy docs/x11-144dpi.png \
  470 330
echo "wrote docs/x11-144dpi.png (Xft.dpi 144)"
./build/tests/screenshot --screen 2048x1536 --dpi 192 --scale 2 ./build/lifetoy docs/x11-192dpi.png \
  470 330
echo "wrote docs/x11-192dpi.png (Xft.dpi 192)"
