#!/usr/bin/env bash
# Fetches Debian's source of the Allegro 4.4 library into DIR, for the
# Windows build: the upstream tarball, as Debian 12's source package
# (allegro4.4 2:4.4.3.1-3) holds it, checked against that package's .dsc and
# against SHA256. The same package is fetched on every Debian release, from
# the machine's own Debian archive, through a private apt configuration: the
# machine's apt setup stays as it is.
# Usage: fetch-allegro-source.sh DIR SHA256
set -euo pipefail
source "$(dirname "$0")/debian-archive.sh"
dir=$1
want=$2
package=allegro4.4
version=2:4.4.3.1-3
suite=bookworm
tarball=allegro4.4_4.4.3.1.orig.tar.gz
dsc=allegro4.4_4.4.3.1-3.dsc
mirror=$(debian_mirror)
mkdir -p "$dir"
cd "$dir"

apt=$PWD/apt
rm -rf "$apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
cat >"$apt/sources.list.d/source.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES

# The download goes into a folder of root's, which apt's own unprivileged
# user could not write to: it runs as the caller instead.
options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
         -o Dir::State::Lists="$apt/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
apt-get "${options[@]}" update -qq >/dev/null
# apt fails once it has the upstream tarball when the Debian part of the
# source package is not served; only the tarball is needed, so its exit
# status is not trusted: the checksums below are.
apt-get "${options[@]}" source --download-only "$package=$version" >/dev/null 2>&1 || true

[ -s "$tarball" ] || { echo "could not fetch $tarball from Debian's archive" >&2; exit 1; }
[ -s "$dsc" ] || { echo "could not fetch $dsc from Debian's archive" >&2; exit 1; }
listed=$(awk -v f="$tarball" '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && $3 == f {print $1}' "$dsc")
have=$(sha256sum "$tarball" | cut -d' ' -f1)
if [ "$have" != "$listed" ] || [ "$have" != "$want" ]; then
  echo "$tarball: SHA-256 $have, but the .dsc lists ${listed:-nothing} and the build expects $want" >&2
  rm -f "$tarball"
  exit 1
fi
rm -rf "$apt"
echo "fetched and checked $tarball"
