#!/usr/bin/env bash
# Makes the Wine prefix the Windows end-to-end tests run in, once: a fresh
# prefix whose programs all open in one virtual desktop of the given size
# (Wine's desktop window stands in for a window manager). Uses a private X
# server of its own while it works.
# Usage: wine_prefix.sh DIR WIDTHxHEIGHT
set -euo pipefail
dir=$1
size=$2
[ -f "$dir/.made" ] && exit 0
rm -rf "$dir"
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Windows programs, the prefix's set-up ones too, want a display.
exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 640x480x24 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r display <&3
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb"' EXIT
export DISPLAY=:$display
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f >/dev/null 2>&1
wineserver -w
touch "$dir/.made"
echo "Wine prefix ready in $dir"
