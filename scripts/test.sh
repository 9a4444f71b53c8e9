#!/usr/bin/env bash
# Checks the formatting, builds everything (installing what is missing) and
# runs every test: on the plain build, with the end-to-end tests also under
# the sway, mutter and KWin Wayland compositors, the Windows program's under
# Wine, the arm64 build's under qemu and the web page's in Chromium, Firefox
# ESR and WebKitGTK; then again, on X11 alone, on a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Each suite of tests (a platform: X11, a
# compositor at a scale, a Wine prefix, qemu, the browser) has an X
# server and a desktop of its own, which its tests take turns on; two suites
# run at a time. Fails when any test fails.
# The Windows tests run the program as it ships: the lifetoy.exe in the zip
# that scripts/package-windows.sh writes into dist/, unpacked afresh into
# build-windows/shipped/. With LIFETOY_WINDOWS_ZIP set to a zip's path, they
# run the program in that zip instead (a release's, built elsewhere), while
# the Windows build and its zip are still made here, to prove that the build
# works on this machine. The web tests open the page that
# scripts/package-web.sh writes into dist/.
# Usage: [LIFETOY_WINDOWS_ZIP=ZIP] test.sh
set -euo pipefail
# The caller's path, before the folder changes; checked now, not after the
# builds.
windows_zip=
if [ -n "${LIFETOY_WINDOWS_ZIP:-}" ]; then
  [ -f "$LIFETOY_WINDOWS_ZIP" ] || { echo "FAIL: LIFETOY_WINDOWS_ZIP: no file $LIFETOY_WINDOWS_ZIP" >&2; exit 1; }
  windows_zip=$(realpath "$LIFETOY_WINDOWS_ZIP")
fi
cd "$(dirname "$0")/.."
source scripts/guards.sh
source scripts/package-common.sh

# Each part says how long it took, so that a slow run shows where its time went.
timed() {
  local what=$1 start=$SECONDS
  shift
  echo "== $what"
  "$@"
  echo "== $what: $((SECONDS - start)) s"
}
formatting() {
  git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
  echo "sources are formatted"
}
jobs=$(nproc)
# The plain and sanitizer builds compile through ccache: a run after the
# first, in this checkout or in a clone elsewhere on the machine, compiles
# again only what changed (and the few files that name the build's own
# paths). The cache is the project's own, beside its other caches, and
# bounded; the debug information names the checkout ".", so that an object
# is the same from any checkout. In its depend mode, ccache learns a file's
# headers from the compiler, not from a run of the preprocessor of its own,
# so that a first run costs no more than a build without it. The Windows
# and web builds' own files build without it; their Allegro library, built
# where the machine lacks it (a fresh Debian root, each time), compiles
# through it (cmake/AllegroFromSource.cmake): the same source and compiler
# give the same objects, which come back from the cache unchanged.
compiler_cache=env\;CCACHE_DIR=$(cache_dir)/ccache\;CCACHE_BASEDIR=$PWD\;CCACHE_DEPEND=true\;CCACHE_MAXSIZE=2G\;ccache
export LIFETOY_ALLEGRO_LAUNCHER=$compiler_cache
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_C_COMPILER_LAUNCHER="$compiler_cache" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$compiler_cache" -DCMAKE_C_FLAGS="-fdebug-prefix-map=$PWD=." \
    -DCMAKE_CXX_FLAGS="-fdebug-prefix-map=$PWD=." "$@" >/dev/null
}
configure_and_build() {
  configure "$@"
  cmake --build "$1" -j"$jobs"
}
# Two tests at a time, of two suites: each suite has its own X server and
# desktop, and most of a test is waiting for what these show.
run_tests() { (cd "$1" && ctest --output-on-failure --parallel 2); }
# Unpacks the zip into build-windows/shipped/, emptied first so that nothing
# of an earlier zip stays, and checks that it holds windows_exe, the
# lifetoy.exe of this version, which the plain build's tests run.
unpack_windows_zip() {
  local exes
  rm -rf build-windows/shipped
  mkdir -p build-windows/shipped
  unzip -q "$windows_zip" -d build-windows/shipped
  exes=("$PWD"/build-windows/shipped/*/lifetoy.exe)
  if [ ${#exes[@]} -ne 1 ] || [ "${exes[0]}" != "$windows_exe" ] || [ ! -f "$windows_exe" ]; then
    echo "FAIL: $windows_zip does not hold one lifetoy.exe, in its folder lifetoy-$version-windows-x64" >&2
    return 1
  fi
  echo "the Windows tests run $windows_exe, from $windows_zip"
}

# For the sanitizer build's programs, which its build runs too (to list
# their tests).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

timed "what the build and the tests need (scripts/deps.sh)" bash scripts/deps.sh tests
timed "formatting (.clang-format)" formatting
# The plain build is configured first: its version names the files that
# the Windows and web builds write, which its tests run. Then it and the
# sanitizer build build beside them and the arm64 build (on a fresh machine
# each of these builds its library or root tree first): none keeps both
# cores busy all the time (Emscripten's Python, fetches, lintian, links).
timed "plain build, configured" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLIFETOY_ARM64_BUILD="$PWD/build-arm64" -DLIFETOY_ARM64_SYSROOT="$PWD/build-arm64/sysroot/root"
version=$(cat build/version)
web_page=$PWD/dist/lifetoy-$version-web.html
windows_exe=$PWD/build-windows/shipped/lifetoy-$version-windows-x64/lifetoy.exe
[ -z "$windows_zip" ] || timed "the Windows zip, unpacked" unpack_windows_zip
configure build -DLIFETOY_WINDOWS_EXE="$windows_exe" -DLIFETOY_WEB_PAGE="$web_page"
beside web bash scripts/package-web.sh
beside plain cmake --build build -j"$jobs"
beside sanitize configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLIFETOY_SANITIZE=ON \
  -DLIFETOY_WINDOWS_EXE= -DLIFETOY_WEB_PAGE= -DLIFETOY_WAYLAND_TESTS=OFF -DLIFETOY_ARM64_BUILD=
timed "Windows build (MinGW-w64) and its zip" bash scripts/package-windows.sh
if [ -z "$windows_zip" ]; then
  windows_zip=$PWD/dist/lifetoy-$version-windows-x64.zip
  timed "the Windows zip, unpacked" unpack_windows_zip
fi
timed "arm64 build and its Debian package" bash scripts/package-arm64.sh
timed "web page (Emscripten), built beside the Windows and arm64 builds" beside_done web
[ -f "$web_page" ] || { echo "FAIL: the web build wrote no $web_page" >&2; exit 1; }
timed "plain build, beside the Windows, arm64 and web builds" beside_done plain
timed "AddressSanitizer + UndefinedBehaviorSanitizer build, beside the others" beside_done sanitize
timed "plain build's tests: X11, Wayland compositors; the Windows zip's program under Wine, arm64 under qemu, the page in Chromium, Firefox ESR and WebKitGTK" \
  run_tests build

timed "AddressSanitizer + UndefinedBehaviorSanitizer build's tests (X11)" run_tests build-sanitize
