#!/usr/bin/env bash
# Proves that every file the project ships is rebuilt bit for bit, the way
# Debian's reprotest does: runs scripts/release.sh twice, each time in a
# clean clone of the last commit, in folders of different names and depths,
# with a different time zone, locale and umask, the second build starting at
# least a minute after the first. Each build has a cache folder of its own,
# empty, so that what a build otherwise keeps per machine (the Windows and
# web builds' libraries, the arm64 root tree) is made again too. Fails when
# the two dist/ folders differ in any way, and then shows with diffoscope
# where the builds part. When they agree, the files are left in dist/. Its
# folders go however it ends.
# With --against DIR, the first copy is DIR, a dist/ already made from the
# last commit (CI's: scripts/test.sh and release.sh --complete, in a tree
# that is its last commit): only the second build runs, in a clone, in the
# second build's folder, time zone, locale and umask, at least a minute
# after each file in DIR was built, and its dist/ must equal DIR, every file
# and SHA256SUMS, bit for bit. DIR is left as it is, and dist/ too.
# Usage: check-reproducible.sh [--against DIR]
set -euo pipefail
against=
case ${1:-} in
  --against)
    [ -d "${2:-}" ] || { echo "usage: check-reproducible.sh [--against DIR]: no folder ${2:-}" >&2; exit 2; }
    [ -f "$2/SHA256SUMS" ] || { echo "FAIL: $2 has no SHA256SUMS: scripts/release.sh writes it" >&2; exit 1; }
    # The caller's path, before the folder changes.
    against=$(realpath "$2") ;;
  "") ;;
  *) echo "usage: check-reproducible.sh [--against DIR]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
source scripts/guards.sh
bash scripts/deps.sh

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' TERM INT
# A locale that sorts otherwise than C does, made in a private folder: the
# machine's own locales stay as they are.
mkdir -p "$top/locales"
localedef -i en_US -c -f UTF-8 "$top/locales/en_US.UTF-8" 2>/dev/null || true
[ -d "$top/locales/en_US.UTF-8" ] || { echo "could not make the en_US.UTF-8 locale" >&2; exit 1; }

first=$top/a/lifetoy
second=$top/build-two/deeper/path/lifetoy-second
[ -n "$against" ] || bounded 5m "cloning the last commit" git clone -q --no-local . "$first"
bounded 5m "cloning the last commit" git clone -q --no-local . "$second"

build() {
  local dir=$1 log=$2
  shift 2
  echo "== building in $dir ($*)"
  if ! (cd "$dir" && env "$@" bash -c "umask \$UMASK && bash scripts/release.sh") >"$log" 2>&1; then
    tail -40 "$log"
    echo "FAIL: the build in $dir failed (above)"
    return 1
  fi
}

if [ -z "$against" ]; then
  started=$(date +%s)
  build "$first" "$top/first.log" UMASK=0022 TZ=GMT+12 LC_ALL=C.UTF-8 LIFETOY_CACHE="$top/cache-a"
  a=$first/dist
else
  # A file is written after its build began: a minute after the newest file
  # in DIR is at least a minute after each file's build began. Whole
  # seconds, rounded up.
  newest=$(find "$against" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' -o -name '*.html' \) \
    -printf '%Ts\n' |
    sort -n | tail -1)
  [ -n "$newest" ] || { echo "FAIL: $against holds no release file" >&2; exit 1; }
  started=$((newest + 1))
  a=$against
fi
wait=$((started + 60 - $(date +%s)))
if [ "$wait" -gt 0 ]; then
  echo "== waiting $wait s: the second build starts at least a minute after the first"
  sleep "$wait"
fi
build "$second" "$top/second.log" UMASK=0002 TZ=GMT-14 LC_ALL=en_US.UTF-8 LOCPATH="$top/locales" \
  LIFETOY_CACHE="$top/cache-b"
b=$second/dist

echo "== first copy's SHA256SUMS ($a)"
cat "$a/SHA256SUMS"
echo "== second build's dist/SHA256SUMS"
cat "$b/SHA256SUMS"
if diff -r "$a" "$b" >/dev/null; then
  files=("$a"/*)
  echo "reproducible: both copies hold the same ${#files[@]} files, bit for bit"
  if [ -z "$against" ]; then
    rm -rf dist
    cp -r "$a" dist
  fi
  exit 0
fi
echo "FAIL: the two copies differ"
for f in $( (ls "$a" && ls "$b") | sort -u); do
  cmp -s "$a/$f" "$b/$f" && continue
  diffoscope --text - --max-report-size 200000 "$a/$f" "$b/$f" || true
done
exit 1
