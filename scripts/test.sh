#!/usr/bin/env bash
# Checks the formatting, builds everything (installing what is missing) and
# runs every test: on the plain build, with the end-to-end tests also under
# the sway, mutter and KWin Wayland compositors, the Windows build's under
# Wine and the arm64 build's under qemu; then again, on X11 alone, on a build
# with AddressSanitizer and UndefinedBehaviorSanitizer. Tests run two at a
# time, each with an X server and a desktop of its own. Fails when any test
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."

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
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
# Two tests at a time: each brings up its own X server and desktop, and
# most of a test is waiting for what these show.
run_tests() { (cd "$1" && ctest --output-on-failure --parallel 2); }

timed "what the build and the tests need (scripts/deps.sh)" bash scripts/deps.sh
timed "formatting (.clang-format)" formatting
timed "Windows build (MinGW-w64) and its zip" bash scripts/package-windows.sh
timed "arm64 build and its Debian package" bash scripts/package-arm64.sh

timed "plain build" configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLIFETOY_WINDOWS_EXE="$PWD/build-windows/lifetoy.exe" \
  -DLIFETOY_ARM64_BUILD="$PWD/build-arm64" -DLIFETOY_ARM64_SYSROOT="$PWD/build-arm64/sysroot/root"
timed "plain build's tests: X11, Wayland compositors; the Windows build under Wine, arm64 under qemu" \
  run_tests build

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
timed "AddressSanitizer + UndefinedBehaviorSanitizer build" configure_and_build build-sanitize \
  -DCMAKE_BUILD_TYPE=Debug -DLIFETOY_SANITIZE=ON -DLIFETOY_WINDOWS_EXE= \
  -DLIFETOY_WAYLAND_TESTS=OFF -DLIFETOY_ARM64_BUILD=
timed "AddressSanitizer + UndefinedBehaviorSanitizer build's tests (X11)" run_tests build-sanitize
