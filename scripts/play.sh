#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it. With --web,
# builds the web page instead (dist/lifetoy-<version>-web.html) and opens it
# in the machine's browser.
# Usage: play.sh [--web]
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  "") ;;
  --web)
    bash scripts/package-web.sh
    page=$PWD/dist/lifetoy-$(cat build-web/version)-web.html
    # The desktop's own choice of browser first.
    for browser in xdg-open sensible-browser chromium firefox; do
      if command -v "$browser" >/dev/null; then
        exec "$browser" "$page"
      fi
    done
    echo "no browser found here: open $page in one" >&2
    exit 1
    ;;
  *) echo "usage: play.sh [--web]" >&2; exit 2 ;;
esac
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target lifetoy -j"$(nproc)"
exec ./build/lifetoy
