#!/usr/bin/env bash
# Makes the Wine prefix the Windows end-to-end tests run in, once: a fresh
# prefix whose programs all open in one virtual desktop of the given size
# (Wine's desktop window stands in for a window manager), with the screen's
# scale set as Windows sets it, in dots per inch (96 is 100 %, 120 is 125 %,
# 144 is 150 %). Windows programs, the prefix's set-up ones too, want a
# display: this uses a private one.
# Usage: wine_prefix.sh DIR WIDTHxHEIGHT DPI
set -euo pipefail
dir=$1
size=$2
dpi=$3
[ -f "$dir/.made" ] && exit 0
rm -rf "$dir"
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" size dpi
xvfb-run -a -s "-nolisten tcp -screen 0 640x480x24" bash -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  wineboot -i >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d "$size" /f >/dev/null 2>&1
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w'
touch "$dir/.made"
echo "Wine prefix ready in $dir ($dpi DPI)"
