#!/usr/bin/env bash
# Starts the program in a private X server and writes its first picture, with
# the pointer over the board, to docs/screenshot.png (or to the path given).
# With --web, the web page's instead (scripts/package-web.sh builds it), as
# Debian's Chromium shows it on a private X server of 1024 x 768: the whole
# screen, the page's heading and controls above its canvas, to docs/web.png
# (or to the path given). Each picture is checked to be the first picture,
# exactly, before it is written.
# Usage: screenshot.sh [--web] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
web=
if [ "${1:-}" = --web ]; then
  web=1
  shift
fi
if [ -z "$web" ]; then
  bash scripts/deps.sh
  out=${1:-docs/screenshot.png}
  mkdir -p "$(dirname "$out")"
  cmake -S . -B build >/dev/null
  cmake --build build --target lifetoy screenshot -j"$(nproc)"
  ./build/tests/screenshot ./build/lifetoy "$out" 470 330
else
  # The browser, beside what the page's build needs.
  bash scripts/deps.sh tests
  out=${1:-docs/web.png}
  mkdir -p "$(dirname "$out")"
  bash scripts/package-web.sh
  page=$PWD/dist/lifetoy-$(cat build-web/version)-web.html
  # The tool shows a page in a build configured with it, as the web tests
  # do, through their browser driver, which web_driver installs.
  cmake -S . -B build -DLIFETOY_WEB_PAGE="$page" >/dev/null
  cmake --build build --target screenshot web_driver -j"$(nproc)"
  ./build/tests/screenshot --web "$page" "$out" 470 330
fi
echo "wrote $out"
