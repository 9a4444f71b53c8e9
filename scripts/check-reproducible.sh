#!/usr/bin/env bash
# Proves that every file the project ships is rebuilt bit for bit, the way
# Debian's reprotest does: runs scripts/release.sh twice, each time in a
# clean clone of the last commit, in folders of different names and depths,
# with a different time zone, locale and umask, the second build starting at
# least a minute after the first. Fails when the two dist/ folders differ in
# any way, and then shows with diffoscope where the builds part. When they
# agree, the files are left in dist/. Its folders go however it ends.
set -euo pipefail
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
bounded 5m "cloning the last commit" git clone -q --no-local . "$first"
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

started=$(date +%s)
build "$first" "$top/first.log" UMASK=0022 TZ=GMT+12 LC_ALL=C.UTF-8
wait=$((started + 60 - $(date +%s)))
[ "$wait" -le 0 ] || sleep "$wait"
build "$second" "$top/second.log" UMASK=0002 TZ=GMT-14 LC_ALL=en_US.UTF-8 LOCPATH="$top/locales"

echo "== first build's dist/SHA256SUMS"
cat "$first/dist/SHA256SUMS"
echo "== second build's dist/SHA256SUMS"
cat "$second/dist/SHA256SUMS"
if diff -r "$first/dist" "$second/dist" >/dev/null; then
  files=("$first"/dist/*)
  echo "reproducible: both builds wrote the same ${#files[@]} files, bit for bit"
  rm -rf dist
  cp -r "$first/dist" dist
  exit 0
fi
echo "FAIL: the two builds differ"
for f in $( (ls "$first/dist" && ls "$second/dist") | sort -u); do
  cmp -s "$first/dist/$f" "$second/dist/$f" && continue
  diffoscope --text - --max-report-size 200000 "$first/dist/$f" "$second/dist/$f" || true
done
exit 1
