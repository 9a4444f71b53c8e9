#!/usr/bin/env bash
# Builds the Debian package for this machine's architecture into dist/,
# checks it with lintian (no error and no warning, pedantic tags included),
# installs it with apt-get, checks that the installed program starts and
# shows its board, then removes it. Needs root (or sudo) for the install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/package-common.sh
arch=$(dpkg --print-architecture)

debian_build_flags "$arch"
rm -rf build-package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLIFETOY_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
deb=$(bash scripts/make-deb.sh build-package "$arch" dist)
check_debian_package "$deb"

cmake -S . -B build-package -DLIFETOY_TESTS=ON >/dev/null
cmake --build build-package --target screenshot -j"$(nproc)" >/dev/null
bash scripts/check-installed-package.sh "$deb" build-package/tests/screenshot
