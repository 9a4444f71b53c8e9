#!/usr/bin/env bash
# Starts the program in a private X server and writes its first picture, with
# the pointer over the board, to docs/screenshot.png (or to the path given).
# With --web, the web page's instead (scripts/package-web.sh builds it), as
# Debian's Chromium shows it on a private X server of 1024 x 768: the whole
# screen, the page's heading and controls above its canvas, to docs/web.png
# (or to the path given); and, with no path given, as a laptop's screen at
# 150 % shows it (1280 x 800 CSS pixels at a device pixel ratio of 1.5) to
# docs/web-150%.png, and as a phone does (390 x 844 at 3, its screen taking
# touch) to docs/web-phone.png. Each picture is checked to be the first picture,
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
  if [ -z "${1:-}" ]; then
    # The screen's size in its own pixels; the ratio, as the web tests give
    # it to the browser.
    LIFETOY_SCREEN_SCALE=1.5 ./build/tests/screenshot --screen 1920x1200 --web "$page" \
      docs/web-150%.png 470 330
    echo "wrote docs/web-150%.png"
    LIFETOY_SCREEN_SCALE=3 LIFETOY_WEB_TOUCH_SCREEN=yes ./build/tests/screenshot --screen 1170x2532 \
      --web "$page" docs/web-phone.png 470 330
    echo "wrote docs/web-phone.png"
  fi
fi
echo "wrote $out"
