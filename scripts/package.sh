#!/usr/bin/env bash
# Builds the Debian package for this machine's architecture into dist/,
# checks it with lintian (no error and no warning, pedantic tags included),
# installs it with apt-get, checks that the installed program starts and
# shows its board, then removes it. Needs root (or sudo) for the install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/package-common.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
arch=$(dpkg --print-architecture)

debian_build_flags "$arch"
rm -rf build-package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLIFETOY_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
deb=$(bash scripts/make-deb.sh build-package "$arch" dist)
check_debian_package "$deb"

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq lifetoy >/dev/null' EXIT
desktop-file-validate /usr/share/applications/io.github.lifetoy.lifetoy.desktop
bash scripts/check-metainfo.sh /usr/share/metainfo/io.github.lifetoy.lifetoy.metainfo.xml
MANWIDTH=80 man -l /usr/share/man/man6/lifetoy.6.gz >/dev/null
cmake -S . -B build-package -DLIFETOY_TESTS=ON >/dev/null
cmake --build build-package --target screenshot -j"$(nproc)" >/dev/null
./build-package/tests/screenshot /usr/games/lifetoy build-package/installed.png
echo "package installs and the installed program shows its board"
