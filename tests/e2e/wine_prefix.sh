#!/usr/bin/env bash
# Makes the Wine prefix the Windows end-to-end tests run in, once: a fresh
# prefix whose programs all open in one virtual desktop of the given size
# (Wine's desktop window stands in for a window manager), with the screen's
# scale set as Windows sets it, in dots per inch (96 is 100 %, 120 is 125 %,
# 144 is 150 %). Windows programs, the prefix's set-up ones too, want a
# display: this uses a private one, on the first free display number, as
# the X server itself picks it, so that tests running beside it keep theirs.
# Usage: wine_prefix.sh DIR WIDTHxHEIGHT DPI
set -euo pipefail
dir=$1
size=$2
dpi=$3
[ -f "$dir/.made" ] && exit 0
rm -rf "$dir"
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

coproc xvfb { exec Xvfb -displayfd 1 -nolisten tcp -screen 0 640x480x24 2>/dev/null; }
# shellcheck disable=SC2154 # set by coproc
xvfb_pid=$xvfb_PID
done_with_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  # Debian's Wine keeps its server's socket in a folder it makes under /tmp
  # (or $TMPDIR) and names in the prefix, and never removes it: it goes,
  # and the next run of Wine makes its own.
  local name
  name=$(cat "$dir/wineserver" 2>/dev/null) || return 0
  [[ $name =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "${TMPDIR:-/tmp}/$name"
  rm -f "$dir/wineserver"
}
trap done_with_wine EXIT
read -r number <&"${xvfb[0]}" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

wineboot -i >/dev/null 2>&1
wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d "$size" /f >/dev/null 2>&1
wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
touch "$dir/.made"
echo "Wine prefix ready in $dir ($dpi DPI)"
