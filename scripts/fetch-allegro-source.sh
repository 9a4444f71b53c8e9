#!/usr/bin/env bash
# Fetches Debian's source of the Allegro 4.4 library (the upstream tarball of
# the version Debian 12 ships) into DIR, for the Windows build, and checks it
# against the checksum in Debian's .dsc and the one given as SHA256.
# Uses a private apt configuration (deb-src entries made from the machine's
# own sources) and leaves the machine's apt setup as it is.
# Usage: fetch-allegro-source.sh DIR SHA256
set -euo pipefail
dir=$1
want=$2
tarball=allegro4.4_4.4.3.1.orig.tar.gz
mkdir -p "$dir"
cd "$dir"

apt=$PWD/apt
rm -rf "$apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  found=1
done
if [ -e /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$apt/sources.list.d/machine.list"
  found=1
fi
[ "$found" = 1 ] || { echo "no apt sources on this machine to fetch from" >&2; exit 1; }

options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
         -o Dir::State::Lists="$apt/lists" -o Debug::NoLocking=1)
apt-get "${options[@]}" update -qq >/dev/null
# apt fails once it has the upstream tarball when the Debian part of the
# source package is not served; only the tarball is needed, so its exit
# status is not trusted: the checksums below are.
apt-get "${options[@]}" source --download-only allegro4.4 >/dev/null 2>&1 || true

[ -s "$tarball" ] || { echo "could not fetch $tarball from Debian's archive" >&2; exit 1; }
dsc=$(ls allegro4.4_*.dsc 2>/dev/null | head -1)
[ -n "$dsc" ] || { echo "could not fetch the source package's .dsc" >&2; exit 1; }
listed=$(awk -v f="$tarball" '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && $3 == f {print $1}' "$dsc")
have=$(sha256sum "$tarball" | cut -d' ' -f1)
if [ "$have" != "$listed" ] || [ "$have" != "$want" ]; then
  echo "$tarball: SHA-256 $have, but the .dsc lists ${listed:-nothing} and the build expects $want" >&2
  rm -f "$tarball"
  exit 1
fi
rm -rf "$apt"
echo "fetched and checked $tarball"
