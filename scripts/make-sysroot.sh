#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Makes DIR/root, a Debian arm64 root tree holding the libraries and headers
# the arm64 build links against, from the machine's own apt sources and its
# Debian release, and DIR/dpkg, a dpkg database of those packages for
# dpkg-shlibdeps (their files listed under DIR/root). Leaves the machine's
# apt and dpkg setup as they are. Made once, and again when the package list
# below or the machine's Debian release changes. Two runs for one DIR at
# once take turns. mmdebstrap has a time limit and runs in this script's own
# mount namespace; a tree left half made by a failure lacks DIR/.made, and
# the next run starts it again.
# Usage: make-sysroot.sh DIR
set -euo pipefail
source "$(dirname "$0")/guards.sh"
private_mounts "$@"
source "$(dirname "$0")/debian-archive.sh"
dir=$(realpath -m "$1")
arch=arm64
# The C++ library's headers of the cross compiler's own version.
gcc_major=$(aarch64-linux-gnu-g++ -dumpversion | cut -d. -f1)
packages=liballegro4-dev,libc6-dev,libstdc++-$gcc_major-dev,libx11-dev,libxext-dev
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
stamp="$arch $suite $packages"
mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
if [ -f "$dir/.made" ] && [ "$(cat "$dir/.made")" = "$stamp" ]; then
  exit 0
fi
rm -rf --one-file-system "$dir"
mkdir -p "$dir/tmp"

mapfile -t sources < <(machine_sources)
[ ${#sources[@]} -gt 0 ] || { echo "no apt sources on this machine to fetch from" >&2; exit 1; }

echo "making the $arch root tree in $dir/root (Debian $suite)"
# mmdebstrap's temporary files, and below each package's control files, are
# kept in DIR, so a failure leaves nothing in the machine's /tmp.
TMPDIR=$dir/tmp bounded 15m "mmdebstrap, making the $arch root tree" \
  mmdebstrap --quiet --variant=extract --architectures="$arch" --include="$packages" \
  --skip=cleanup/apt/cache "$suite" "$dir/root" "${sources[@]}"
merge_usr_links "$dir/root"

# What dpkg-shlibdeps asks of a dpkg database: who owns a library file (by
# its path in the tree), and that package's symbols and shlibs files.
db=$dir/dpkg
mkdir -p "$db/info" "$db/updates"
echo 1 >"$db/info/format"  # info files of Multi-Arch: same packages carry the architecture
printf '%s\n' "$(dpkg --print-architecture)" "$arch" >"$db/arch"
: >"$db/status"
for deb in "$dir"/root/var/cache/apt/archives/*.deb; do
  name=$(dpkg-deb --field "$deb" Package)
  [ "$(dpkg-deb --field "$deb" Multi-Arch)" = same ] && name="$name:$arch"
  { dpkg-deb --field "$deb"; echo "Status: install ok installed"; echo; } >>"$db/status"
  dpkg-deb --fsys-tarfile "$deb" | tar -t |
    sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' -e "s|^|$dir/root|" >"$db/info/$name.list"
  control=$dir/tmp/control
  mkdir "$control"
  dpkg-deb --control "$deb" "$control"
  for f in symbols shlibs; do
    [ -e "$control/$f" ] && cp "$control/$f" "$db/info/$name.$f"
  done
  rm -rf "$control"
done
rm -f "$dir"/root/var/cache/apt/archives/*.deb
rm -rf "$dir/tmp"
echo "$stamp" >"$dir/.made"
