#!/usr/bin/env bash
# Builds every file the project ships into a fresh dist/, each with its own
# checks: the Debian packages for this machine (installed and tried, so root
# or sudo is needed) and for arm64, the Windows zip and the web page; then
# writes dist/SHA256SUMS, one line per file. The same source gives the same files,
# bit for bit (scripts/check-reproducible.sh proves it).
# With --complete, it builds only this machine's package, beside the Windows
# zip, the arm64 package and the web page that scripts/test.sh has just
# written into dist/ from the same source (so they are built once, for the
# tests and for the release), and then writes dist/SHA256SUMS. It fails
# unless dist/ then holds exactly the four files of this source's version.
# Usage: release.sh [--complete]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/guards.sh
complete=false
case ${1:-} in
  --complete) complete=true ;;
  "") ;;
  *) echo "usage: release.sh [--complete]" >&2; exit 2 ;;
esac

if $complete; then
  # Before this machine's package is built, not after: that takes minutes.
  for f in dist/lifetoy-*-windows-x64.zip dist/lifetoy_*_arm64.deb dist/lifetoy-*-web.html; do
    [ -e "$f" ] || { echo "FAIL: no $f: scripts/test.sh writes it" >&2; exit 1; }
  done
  bash scripts/package.sh
else
  rm -rf dist
  # Installed first: the builds below would otherwise each install what they
  # lack, two of them at once.
  bash scripts/deps.sh web
  # The page builds beside the others, none of which keeps every core busy.
  beside web bash scripts/package-web.sh
  bash scripts/package.sh
  bash scripts/package-arm64.sh
  bash scripts/package-windows.sh
  beside_done web
fi

# A file of another version left in dist/, or one missing, would otherwise
# ship, or be missed, without a word. SHA256SUMS is written below.
version=$(cat build-package/version)
expected=$(printf '%s\n' "lifetoy_${version}_$(dpkg --print-architecture).deb" \
  "lifetoy_${version}_arm64.deb" "lifetoy-$version-windows-x64.zip" "lifetoy-$version-web.html" |
  LC_ALL=C sort)
actual=$(find dist -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAIL: dist/ should hold the files of version $version, and only these:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
(cd dist && sha256sum -- *.deb *.zip *.html >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
