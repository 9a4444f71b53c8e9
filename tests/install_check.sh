#!/usr/bin/env bash
# Installs the build into a staging directory and checks the installed tree:
# the program, its desktop entry, icon, manual page and licence, and that the
# installed program starts and draws its board.
# Usage: install_check.sh BUILD_DIR SCREENSHOT_TOOL
set -euo pipefail
build=$1
screenshot=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in bin/lifetoy share/applications/lifetoy.desktop \
         share/icons/hicolor/scalable/apps/lifetoy.svg share/man/man6/lifetoy.6 \
         share/doc/lifetoy/LICENSE; do
  [ -s "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/bin/lifetoy" ] || fail "the program is not executable"

desktop-file-validate "$root/share/applications/lifetoy.desktop" || fail "desktop entry"
grep -q '^Exec=lifetoy$' "$root/share/applications/lifetoy.desktop" || fail "desktop Exec"
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/lifetoy.svg" || fail "icon is no SVG"
grep -q 'MIT License' "$root/share/doc/lifetoy/LICENSE" || fail "licence"

page=$(MANWIDTH=80 man -l "$root/share/man/man6/lifetoy.6" 2>&1) || fail "man -l"
for heading in NAME SYNOPSIS DESCRIPTION CONTROLS "EXIT STATUS" FILES; do
  grep -q "^$heading" <<<"$page" || fail "manual page has no $heading section"
done

# The installed program starts and shows its first picture.
"$screenshot" "$root/bin/lifetoy" "$stage/first.png" || fail "the installed program did not start"
[ "$(head -c 8 "$stage/first.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no picture"
echo "installed tree is complete"
