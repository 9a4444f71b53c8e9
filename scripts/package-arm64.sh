#!/usr/bin/env bash
# Cross-builds the Debian package for 64-bit ARM (Raspberry Pi OS 64-bit,
# Debian arm64) into dist/, against an arm64 root tree of Debian's made once
# under build-arm64/sysroot, and checks it: the same files in the same places
# as this machine's package, Depends from the arm64 libraries, lintian clean.
# Installing it here would need a foreign architecture added to dpkg, so
# instead its program, unpacked, runs under qemu and must show the same first
# picture as the build for this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/package-common.sh

cached=$(cache_dir)/arm64-sysroot-$(. /etc/os-release && echo "$VERSION_CODENAME")
bash scripts/make-sysroot.sh "$cached"
mkdir -p build-arm64
# A tree made here by an older checkout goes; mmdebstrap mounted nothing in
# it outside its own namespace.
[ -L build-arm64/sysroot ] || rm -rf --one-file-system build-arm64/sysroot
ln -sfn "$cached" build-arm64/sysroot
sysroot=$PWD/build-arm64/sysroot
debian_build_flags arm64
# The compiler names the root tree's headers by their real path, in the
# cache: they are named by the build tree's name for it, as the checkout's
# own path is mapped away, so the program is the same wherever the tree is.
map=" -ffile-prefix-map=$(realpath "$cached")=./build-arm64/sysroot"
CFLAGS+=$map
CXXFLAGS+=$map
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DLIFETOY_SYSROOT="$sysroot/root" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLIFETOY_TESTS=OFF -DLIFETOY_FAULT_OBJECTS=ON >/dev/null
cmake --build build-arm64 -j"$(nproc)"
deb=$(bash scripts/make-deb.sh build-arm64 arm64 dist "$sysroot")
check_debian_package "$deb"
unset CFLAGS CXXFLAGS LDFLAGS

# This machine's build, for the file list and the first picture.
host=build-arm64/host
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLIFETOY_WAYLAND_TESTS=OFF >/dev/null
cmake --build "$host" --target lifetoy screenshot manpage changelog -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/host cmake --install "$host" >/dev/null
(cd "$work/host" && find . -mindepth 1 | LC_ALL=C sort) >"$work/host.list"
dpkg-deb --extract "$deb" "$work/arm64"
(cd "$work/arm64" && find . -mindepth 1 | LC_ALL=C sort) >"$work/arm64.list"
if ! diff -u "$work/host.list" "$work/arm64.list"; then
  echo "FAIL: the arm64 package does not hold the same files as this machine's build"; exit 1
fi

printf '#!/bin/sh\nexec qemu-aarch64 -L "%s" "%s"\n' "$sysroot/root" \
  "$work/arm64/usr/games/lifetoy" >"$work/lifetoy-arm64"
chmod +x "$work/lifetoy-arm64"
"$host/tests/screenshot" "$work/lifetoy-arm64" "$work/arm64.png"
"$host/tests/screenshot" "$host/lifetoy" "$work/host.png"
cmp "$work/arm64.png" "$work/host.png" || { echo "FAIL: the first pictures differ"; exit 1; }
echo "the packaged arm64 program, under qemu, shows the same first picture as this machine's"
