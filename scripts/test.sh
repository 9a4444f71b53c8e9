#!/usr/bin/env bash
# Checks the formatting, builds everything (installing what is missing) and
# runs every test: on the plain build, with the end-to-end tests also under
# the sway and mutter Wayland compositors and the Windows build's under Wine;
# then again, on X11 alone, on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails when any test fails.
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
  (cd "$dir" && ctest --output-on-failure)
}

echo "== Windows build (MinGW-w64) and its zip"
bash scripts/package-windows.sh

echo "== plain build (X11, Wayland compositors), and the Windows build under Wine"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIFETOY_WINDOWS_EXE="$PWD/build-windows/lifetoy.exe"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLIFETOY_SANITIZE=ON -DLIFETOY_WINDOWS_EXE= \
  -DLIFETOY_WAYLAND_TESTS=OFF
