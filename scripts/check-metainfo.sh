#!/usr/bin/env bash
# Validates the program's software-centre metadata as AppStream reads it, on
# Debian 12 (0.16) as on Debian 13 (1.0): `appstreamcli validate --pedantic`
# must pass, save for one warning. AppStream 1.0 asks for a home page
# (url-homepage-missing), and the program has no web home to name yet.
# Every other error or warning fails.
# Usage: check-metainfo.sh FILE
set -euo pipefail
rc=0
report=$(appstreamcli validate --pedantic --no-net "$1" 2>&1) || rc=$?
echo "$report"
[ "$rc" -eq 0 ] && exit 0
failures=$(grep -E '^[EW]: ' <<<"$report" || true)
if [ "$(grep -c . <<<"$failures")" -eq 1 ] && grep -qE ': url-homepage-missing$' <<<"$failures"; then
  echo "(the only failure is the missing home page: accepted)"
  exit 0
fi
echo "FAIL: $1 does not pass appstreamcli validate --pedantic" >&2
exit 1
