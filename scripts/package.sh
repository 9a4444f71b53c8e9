#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no error and no warning,
# pedantic tags included), installs it with apt-get, checks that the
# installed program starts and shows its board, then removes it.
# Needs root (or sudo) for the install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian's hardening flags, as its own package builds use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
rm -rf build-package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLIFETOY_TESTS=OFF >/dev/null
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

echo "== lintian --pedantic"
# Errors (E:) and warnings (W:) fail; pedantic (P:) tags fail too, since
# they are asked for; informational tags (I:, N:) are shown.
report=$(lintian --pedantic --info --color never "$deb" || true)
[ -z "$report" ] || echo "$report"
if grep -qE '^[EWP]: ' <<<"$report"; then
  echo "FAIL: lintian reports errors, warnings or pedantic tags"; exit 1
fi
echo "lintian: clean"

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq lifetoy >/dev/null' EXIT
desktop-file-validate /usr/share/applications/io.github.lifetoy.lifetoy.desktop
appstreamcli validate --pedantic --no-net /usr/share/metainfo/io.github.lifetoy.lifetoy.metainfo.xml
MANWIDTH=80 man -l /usr/share/man/man6/lifetoy.6.gz >/dev/null
cmake -S . -B build-package -DLIFETOY_TESTS=ON >/dev/null
cmake --build build-package --target screenshot -j"$(nproc)" >/dev/null
./build-package/tests/screenshot /usr/games/lifetoy build-package/installed.png
echo "package installs and the installed program shows its board"
