#!/usr/bin/env bash
# Builds the Debian package, inspects it, installs it with apt-get, checks
# that the installed program starts and shows its board, then removes it.
# Needs root (or sudo) for the install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack >/dev/null)
deb=$(ls "$PWD"/build-package/lifetoy_*.deb)

echo "== $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'liballegro4.4' <<<"$depends" || { echo "FAIL: Depends lacks the library: $depends"; exit 1; }
if grep -qE -- '-dev\b|cmake|gtest|benchmark' <<<"$depends"; then
  echo "FAIL: Depends names build packages: $depends"; exit 1
fi
for f in ./usr/bin/lifetoy ./usr/share/applications/lifetoy.desktop \
         ./usr/share/icons/hicolor/scalable/apps/lifetoy.svg ./usr/share/man/man6/lifetoy.6; do
  dpkg-deb --contents "$deb" | grep -q " $f\$" || { echo "FAIL: $f not in the package"; exit 1; }
done

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq lifetoy >/dev/null' EXIT
desktop-file-validate /usr/share/applications/lifetoy.desktop
MANWIDTH=80 man -l /usr/share/man/man6/lifetoy.6 >/dev/null
./build-package/tests/screenshot /usr/bin/lifetoy build-package/installed.png
echo "package installs and the installed program shows its board"
