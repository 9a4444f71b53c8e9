#!/usr/bin/env bash
# Installs the build into a staging directory and checks the installed tree:
# the program where Debian puts games, its desktop entry, software-centre
# metadata, icons, manual page and copyright, and that the installed program
# starts and draws its board.
# Usage: install_check.sh BUILD_DIR SCREENSHOT_TOOL
set -euo pipefail
build=$1
screenshot=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
id=io.github.lifetoy.lifetoy
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in games/lifetoy share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/lifetoy.svg share/man/man6/lifetoy.6.gz \
         share/doc/lifetoy/copyright share/doc/lifetoy/changelog.gz; do
  [ -s "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/games/lifetoy" ] || fail "the program is not executable"
[ ! -e "$root/bin" ] || fail "something is installed in bin/ besides games/"

desktop="$root/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -q '^Exec=lifetoy$' "$desktop" || fail "desktop Exec"
# Ties the running window (its WM_CLASS) to this entry.
grep -q '^StartupWMClass=Lifetoy$' "$desktop" || fail "desktop StartupWMClass"

bash "$(dirname "$0")/../scripts/check-metainfo.sh" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo launchable"

grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/lifetoy.svg" || fail "icon is no SVG"
for size in 16 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/lifetoy.png"
  [ -s "$png" ] || fail "no $size x $size icon"
  # The PNG signature, then IHDR's width and height as 32-bit big-endian.
  header=$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the $size x $size icon is no PNG"
  [ $((16#${header:32:8})) -eq "$size" ] && [ $((16#${header:40:8})) -eq "$size" ] ||
    fail "the $size x $size icon is $((16#${header:32:8})) x $((16#${header:40:8}))"
done

grep -q '^License: Expat' "$root/share/doc/lifetoy/copyright" || fail "copyright"
zcat "$root/share/doc/lifetoy/changelog.gz" | head -1 | grep -q '^lifetoy (' || fail "changelog"

page=$(MANWIDTH=80 man -l "$root/share/man/man6/lifetoy.6.gz" 2>&1) || fail "man -l"
for heading in NAME SYNOPSIS DESCRIPTION CONTROLS "EXIT STATUS" FILES; do
  grep -q "^$heading" <<<"$page" || fail "manual page has no $heading section"
done

# The installed program starts and shows its first picture.
"$screenshot" "$root/games/lifetoy" "$stage/first.png" || fail "the installed program did not start"
[ "$(head -c 8 "$stage/first.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no picture"
echo "installed tree is complete"
