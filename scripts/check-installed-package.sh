#!/usr/bin/env bash
# Installs the Debian package DEB with apt-get, as a user would, checks what
# it installed (desktop entry, software-centre metadata, manual page) and
# that the installed program starts and shows its board, then removes the
# package. SCREENSHOT is the tests' screenshot tool. Needs root or sudo.
# Usage: check-installed-package.sh DEB SCREENSHOT
set -euo pipefail
deb=$(realpath "$1")
screenshot=$(realpath "$2")
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq lifetoy >/dev/null' EXIT
desktop-file-validate /usr/share/applications/io.github.lifetoy.lifetoy.desktop
bash scripts/check-metainfo.sh /usr/share/metainfo/io.github.lifetoy.lifetoy.metainfo.xml
MANWIDTH=80 man -l /usr/share/man/man6/lifetoy.6.gz >/dev/null
shot=$(mktemp --suffix=.png)
"$screenshot" /usr/games/lifetoy "$shot"
rm -f "$shot"
echo "$(basename "$deb") installs, and the installed program shows its board"
