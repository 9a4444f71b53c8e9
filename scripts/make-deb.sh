#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree (prefix /usr)
# into OUT/lifetoy_<version>_<arch>.deb, the same bytes however often and
# wherever it is built from the same source: every time stamp is
# SOURCE_DATE_EPOCH (scripts/source-date-epoch.sh), files are owned by root
# and ordered by name, and modes do not follow the umask. Depends is worked
# out by dpkg-shlibdeps from the libraries the program links, looked up in
# the machine's dpkg database, or, with SYSROOT (a tree made by
# make-sysroot.sh), in that tree's.
# Usage: make-deb.sh BUILD_DIR ARCH OUT [SYSROOT]
set -euo pipefail
build=$(realpath "$1")
arch=$2
out=$(realpath -m "$3")
sysroot=${4:+$(realpath "$4")}
cd "$(dirname "$0")/.."
SOURCE_DATE_EPOCH=$(bash scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
DESTDIR=$root cmake --install "$build" >/dev/null

# Stripped as Debian's own packages are.
triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
"$triplet-strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
  "$root/usr/games/lifetoy"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/games/lifetoy"

# Depends: dpkg-shlibdeps wants a debian/control to stand beside.
mkdir -p "$stage/shlibs/debian"
: >"$stage/shlibs/debian/control"
options=()
if [ -n "$sysroot" ]; then
  options+=(--admindir="$sysroot/dpkg" -l"$sysroot/root/usr/lib/$triplet" -l"$sysroot/root/lib/$triplet")
fi
depends=$(cd "$stage/shlibs" && DEB_HOST_ARCH=$arch dpkg-shlibdeps "${options[@]}" -O \
  "$root/usr/games/lifetoy" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
{
  cat "$build/debian-control"
  echo "Architecture: $arch"
  # As dpkg-gencontrol counts it: each file's size in KiB, rounded up, and
  # 1 for every other entry; never what the file system says of folders.
  echo "Installed-Size: $(cd "$root" && find usr -printf '%y %s\n' |
    awk '{ n += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print n }')"
  echo "Depends: $depends"
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

version=$(sed -n 's/^Version: //p' "$build/debian-control")
mkdir -p "$out"
deb=$out/lifetoy_${version}_${arch}.deb
# dpkg-deb orders the members by name and stamps its own with
# SOURCE_DATE_EPOCH.
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
