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
bash scripts/deps.sh

echo "== formatting (.clang-format)"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "sources are formatted"

jobs=$(nproc)
run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure --parallel 2)
}

echo "== Windows build (MinGW-w64) and its zip"
bash scripts/package-windows.sh
echo "== arm64 build and its Debian package"
bash scripts/package-arm64.sh

echo "== plain build: X11, Wayland compositors; the Windows build under Wine, arm64 under qemu"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIFETOY_WINDOWS_EXE="$PWD/build-windows/lifetoy.exe" \
  -DLIFETOY_ARM64_BUILD="$PWD/build-arm64" -DLIFETOY_ARM64_SYSROOT="$PWD/build-arm64/sysroot/root"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLIFETOY_SANITIZE=ON -DLIFETOY_WINDOWS_EXE= \
  -DLIFETOY_WAYLAND_TESTS=OFF -DLIFETOY_ARM64_BUILD=
