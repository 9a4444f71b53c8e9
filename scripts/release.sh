#!/usr/bin/env bash
# Builds every file the project ships into a fresh dist/, each with its own
# checks: the Debian packages for this machine (installed and tried, so root
# or sudo is needed) and for arm64, and the Windows zip; then writes
# dist/SHA256SUMS, one line per file. The same source gives the same files,
# bit for bit (scripts/check-reproducible.sh proves it).
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist
bash scripts/package.sh
bash scripts/package-arm64.sh
bash scripts/package-windows.sh
(cd dist && sha256sum -- *.deb *.zip >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
