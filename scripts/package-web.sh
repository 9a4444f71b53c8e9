#!/usr/bin/env bash
# Builds the program for web browsers with Debian's Emscripten (the Allegro
# library from Debian's source, with the web drivers of cmake/allegro-web/,
# built once per machine into the cache folder of scripts/package-common.sh)
# and writes dist/lifetoy-<version>-web.html: one page that holds the whole
# program and needs nothing beside it. The same source makes the same page,
# byte for byte: the build's paths are mapped away and nothing of the time
# is written into it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh web
source scripts/package-common.sh

# The compiler's own paths name this checkout; mapped, they name none.
export CFLAGS="-ffile-prefix-map=$PWD=." CXXFLAGS="-ffile-prefix-map=$PWD=."
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DLIFETOY_TESTS=OFF \
  -DLIFETOY_CACHE="$(cache_dir)" >/dev/null
cmake --build build-web -j"$(nproc)"

page=lifetoy-$(cat build-web/version)-web.html
mkdir -p dist
install -m 0644 build-web/lifetoy.html "dist/$page"
echo "wrote dist/$page ($(stat -c %s "dist/$page") bytes)"
