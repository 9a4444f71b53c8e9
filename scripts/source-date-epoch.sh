#!/usr/bin/env bash
# Prints the time every file the build writes is stamped with, in seconds
# since the epoch: SOURCE_DATE_EPOCH when it is set, else the time of the
# last commit, else (a source tree without git) the date of the newest entry
# of the Debian changelog. Never the clock.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
elif git rev-parse --git-dir >/dev/null 2>&1; then
  git log -1 --format=%ct
else
  dpkg-parsechangelog -l data/debian/changelog -STimestamp
fi
