#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Checks the arm64 package as an arm64 machine of this machine's Debian
# release (Raspberry Pi OS among them) would install it: apt, as mmdebstrap
# runs it, resolves its Depends from the release's own arm64 archive into a
# fresh tree, with the package given as a local file; the program from that
# tree, under qemu, must show the same first picture as PROGRAM, this
# machine's build of the same source. SCREENSHOT is the tests' screenshot
# tool. Leaves the machine's apt and dpkg setup as they are, and nothing
# else: mmdebstrap has a time limit and runs in this script's own mount
# namespace, and the tree goes however the script ends.
# Usage: check-arm64-package.sh DEB SCREENSHOT PROGRAM
set -euo pipefail
source "$(dirname "$0")/guards.sh"
private_mounts "$@"
source "$(dirname "$0")/debian-archive.sh"
deb=$(realpath "$1")
screenshot=$(realpath "$2")
program=$(realpath "$3")
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mapfile -t sources < <(machine_sources)
work=$(mktemp -d)
# Never deletes through a mount that a failed run may leave in the tree.
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 1' TERM INT
mkdir "$work/tmp"

# apt hands the package's path to the tree's side as it is: a copy waits
# there. (mmdebstrap's own hook bind-mounts it instead, and Debian 13's fails
# to clean that up in a chroot.)
# What mmdebstrap leaves in its temporary folder goes with the tree.
TMPDIR=$work/tmp bounded 15m "mmdebstrap, resolving the arm64 package in Debian $suite's archive" \
  mmdebstrap --quiet --variant=extract --architectures=arm64 --include="$deb" \
  --setup-hook="mkdir -p \"\$1$(dirname "$deb")\" && cp \"$deb\" \"\$1$deb\"" \
  --skip=cleanup/apt/cache \
  "$suite" "$work/root" "${sources[@]}"
merge_usr_links "$work/root"
echo "$(basename "$deb") resolves in Debian $suite's arm64 archive with:"
find "$work/root/var/cache/apt/archives" -maxdepth 1 -printf '%f\n' 2>/dev/null |
  grep -E '^(liballegro|libc6_|libx11-6)' | sort || true

printf '#!/bin/sh\nexec qemu-aarch64 -L "%s" "%s"\n' "$work/root" "$work/root/usr/games/lifetoy" \
  >"$work/lifetoy-arm64"
chmod +x "$work/lifetoy-arm64"
"$screenshot" "$work/lifetoy-arm64" "$work/arm64.png"
"$screenshot" "$program" "$work/here.png"
cmp "$work/arm64.png" "$work/here.png" || { echo "FAIL: the first pictures differ"; exit 1; }
echo "the arm64 program from that tree, under qemu, shows the same first picture as this machine's"
