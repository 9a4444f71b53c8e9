#!/usr/bin/env bash
# Runs every end-to-end suite while a load generator keeps every core busy,
# several runs in a row, and prints each suite's runs and passes. The tests
# await the pictures they expect, so a slow machine must make them slower,
# never wrong. Not part of scripts/test.sh; it runs the build that
# scripts/test.sh made (build/). The load stops when this script ends, however
# it ends.
# Usage: check-under-load.sh [RUNS [SUITE...]]   (3 runs of every suite by
# default; SUITE is a name of the table below, such as Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
[ $# -eq 0 ] || shift
wanted=("$@")
[ -f build/CTestTestfile.cmake ] || { echo "no build/: run bash scripts/test.sh first" >&2; exit 1; }

load=()
stop_load() {
  [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  load+=($!)
done
echo "load: ${#load[@]} busy loops, one per core"

# Each suite as CTest selects it; a suite the build has not configured
# (no Wine, no arm64 build, no web page) has no tests and is left out.
suites=("X11:-L x11" "sway:-R ^sway" "mutter:-R ^mutter" "KWin:-R ^kwin" "Wine:-L windows"
  "qemu:-L arm64" "web:-L web")
logs=build/load-check
mkdir -p "$logs"
printf '| %-7s | %4s | %6s | %s\n' suite runs passes "time per run (s)"
status=0
for suite in "${suites[@]}"; do
  name=${suite%%:*}
  select=${suite#*:}
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then
    continue
  fi
  # shellcheck disable=SC2086 # the selection is two words
  if ! (cd build && ctest -N $select | grep -q "Total Tests: [1-9]"); then
    printf '| %-7s | %4s | %6s | not built\n' "$name" - -
    continue
  fi
  passes=0
  times=()
  for run in $(seq "$runs"); do
    start=$SECONDS
    # shellcheck disable=SC2086
    if (cd build && ctest --output-on-failure $select) >"$logs/$name-$run.log" 2>&1; then
      passes=$((passes + 1))
    else
      status=1
    fi
    times+=($((SECONDS - start)))
  done
  printf '| %-7s | %4d | %6d | %s\n' "$name" "$runs" "$passes" "${times[*]}"
done
[ "$status" -eq 0 ] || echo "failures: see $logs/" >&2
exit "$status"
