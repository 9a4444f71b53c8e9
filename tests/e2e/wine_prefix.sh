#!/usr/bin/env bash
# Makes the Wine prefix the Windows end-to-end tests run in, once: a fresh
# prefix whose programs all open in one virtual desktop of the given size
# (Wine's desktop window stands in for a window manager), with the screen's
# scale set as Windows sets it, in dots per inch (96 is 100 %, 120 is 125 %,
# 144 is 150 %). Windows programs, the prefix's set-up ones too, want a
# display: this uses a private one, on the first free display number, as
# the X server itself picks it, so that tests running beside it keep theirs.
# The whole set-up has a deadline of its own, well inside the test's
# time-out, so that a hung step ends it with a word on what hung, and Wine
# and Xvfb are still stopped and Wine's folder removed.
# Given FROM, a prefix this script made, it copies that one instead and
# writes the size and the scale into the copy's registry file, which takes a
# second where Wine's own set-up takes ten or more.
# Usage: wine_prefix.sh DIR WIDTHxHEIGHT DPI [FROM]
set -euo pipefail
dir=$1
size=$2
dpi=$3
from=${4:-}
[ -f "$dir/.made" ] && exit 0
rm -rf "$dir"

# Whether the user's registry file holds `value` in section `key`.
holds() {
  awk -v key="[$1]" -v value="$2" '
    /^\[/ { inside = index($0, key) == 1 }
    inside && $0 == value { found = 1 }
    END { exit !found }' "$dir/user.reg"
}
dpi_value=$(printf '"LogPixels"=dword:%08x' "$dpi")
# The prefix made, with its desktop and scale, or why not.
check_made() {
  [ -f "$dir/system.reg" ] || { echo "no prefix in $dir" >&2; exit 1; }
  if ! holds 'Software\\\\Wine\\\\Explorer' '"Desktop"="Default"' ||
    ! holds 'Software\\\\Wine\\\\Explorer\\\\Desktops' "\"Default\"=\"$size\"" ||
    ! holds 'Control Panel\\\\Desktop' "$dpi_value"; then
    echo "the prefix's registry lacks the desktop or the scale" >&2
    exit 1
  fi
  touch "$dir/.made"
  echo "Wine prefix ready in $dir ($dpi DPI)"
}

if [ -n "$from" ]; then
  [ -f "$from/.made" ] || { echo "$from is not a prefix made by $0" >&2; exit 1; }
  cp -a "$from" "$dir"
  # The copy has no server yet: the file naming the first prefix's server's
  # folder, there while that server runs, must not lead the copy's Wine to
  # it. What the first prefix's tests have set in its registry comes along,
  # and they set it again.
  rm -f "$dir/.made" "$dir/wineserver"
  # Wine reads the file as it starts, and these lines are the ones its own
  # `reg add` writes.
  awk -v size="\"Default\"=\"$size\"" -v dpi="$dpi_value" '
    /^\[/ {
      desktops = index($0, "[Software\\\\Wine\\\\Explorer\\\\Desktops]") == 1
      desktop = index($0, "[Control Panel\\\\Desktop]") == 1
    }
    desktops && /^"Default"=/ { $0 = size }
    desktop && /^"LogPixels"=/ { $0 = dpi }
    { print }' "$from/user.reg" >"$dir/user.reg"
  check_made
  exit 0
fi

export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

coproc xvfb { exec Xvfb -displayfd 1 -nolisten tcp -screen 0 640x480x24 2>/dev/null; }
# shellcheck disable=SC2154 # set by coproc
xvfb_pid=$xvfb_PID
done_with_wine() {
  timeout -k 5 20 wineserver -k 2>/dev/null || true
  timeout -k 5 20 wineserver -w 2>/dev/null || true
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
read -r -t 10 number <&"${xvfb[0]}" || { echo "Xvfb did not start in 10 s" >&2; exit 1; }
export DISPLAY=:$number

# Runs one step of the set-up within what is left of the deadline. Its exit
# status is not a verdict: Wine's server kills a Wine program's Unix process
# that takes more than half a second to end, as on a loaded machine, and
# its status with it. What the steps made is checked at the end instead.
budget=200
deadline=$((SECONDS + budget))
step() {
  local what=$1
  shift
  timeout -k 5 $((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" >/dev/null 2>&1 || true
  if ((SECONDS >= deadline)); then
    echo "$what did not end: the prefix's set-up ran out of its $budget s" >&2
    exit 1
  fi
}
step "wineboot" wineboot -i
step "the desktop's registry entry" \
  wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f
step "the desktop's size's registry entry" \
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d "$size" /f
step "the scale's registry entry" \
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f
# Once the server has ended, the registry is in the prefix's files.
step "Wine's server" wineserver -w
check_made
