#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs every test on another Debian release, the way a new user of that
# release meets the project: makes a fresh root of SUITE (such as trixie)
# with mmdebstrap from the machine's own Debian archive, clones this
# repository's last commit into it and runs the README's test command there
# (bash scripts/test.sh), which installs what it needs from SUITE's archive
# alone. Given DIST, a folder of release files built on this machine
# (scripts/release.sh), test.sh's Windows end-to-end tests run the program
# in DIST's zip under SUITE's Wine (LIFETOY_WINDOWS_ZIP), not the root's own
# Windows build, which is still made; after the tests it installs the
# package for this machine's architecture into the root with apt-get and
# checks the installed program, and checks the arm64 package against
# SUITE's arm64 archive. The root goes afterwards; only its compiler cache
# is kept, on the machine, for the next run. The machine's own apt setup is
# left as it is. Needs root, for chroot and mount.
# What the root needs of the machine (proc, sys, dev, the machine's /tmp) is
# mounted only in this script's own mount namespace (scripts/guards.sh), so
# it is never seen outside, and goes with the script however the script
# ends: the root left by a killed run is a plain folder, safe to delete.
# Every download has a time limit.
# With --prepare, it only makes the root and installs there what the tests
# need (scripts/deps.sh, as test.sh would), and leaves it, with no mount, for
# the next call, which starts from it: so the downloads can go on beside
# other work.
# Usage: test-on-debian.sh [--prepare] SUITE [DIST]
set -euo pipefail
source "$(dirname "$0")/guards.sh"
private_mounts "$@"
cd "$(dirname "$0")/.."
source scripts/debian-archive.sh
source scripts/package-common.sh
prepare_only=false
if [ "$1" = --prepare ]; then
  prepare_only=true
  shift
fi
suite=$1
dist=${2:+$(realpath "$2")}
root=$PWD/build-$suite/root
prepared=$(dirname "$root")/prepared
compiler_cache=$(cache_dir)/ccache-debian-$suite

remove_root() { remove_unmounted "$(dirname "$root")"; }
step() {
  local what=$1 start=$SECONDS
  shift
  echo "== Debian $suite: $what"
  "$@"
  echo "== Debian $suite: $what took $((SECONDS - start)) s"
}
# The machine's certificate authorities (a proxy's among them, where its
# HTTPS passes through one), which node trusts in the root beside its own:
# the root's own trust is Debian's alone, and node fetches the web tests'
# driver from the npm registry without apt.
machine_ca=/etc/ssl/certs/ca-certificates.crt
[ -f "$machine_ca" ] || machine_ca=
root_ca=/etc/lifetoy-machine-ca.crt
# A command in the root: in_root COMMAND, or, under a time limit, bounded
# LIMIT WHAT "${root_shell[@]}" "cd /root/lifetoy && COMMAND".
root_shell=(chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI="${CI:-}"
  ${machine_ca:+NODE_EXTRA_CA_CERTS=$root_ca}
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c)
in_root() { "${root_shell[@]}" "cd /root/lifetoy && $1"; }
make_root() {
  local mirror
  mirror=$(debian_mirror)
  mkdir -p "$(dirname "$root")/tmp"
  # What mmdebstrap leaves in its temporary folder goes with the root.
  TMPDIR=$(dirname "$root")/tmp bounded 15m "mmdebstrap, making the Debian $suite root" \
    mmdebstrap --quiet --variant=apt --include=git "$suite" "$root" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  [ -z "$machine_ca" ] || cp "$machine_ca" "$root$root_ca"
  # The root is thrown away after the run: dpkg need not wait for the disk.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/lifetoy-unsafe-io"
  bounded 5m "cloning the last commit into the root" git clone -q --no-local . "$root/root/lifetoy"
  mount_machine
  bounded 20m "apt in the Debian $suite root (scripts/deps.sh tests)" \
    "${root_shell[@]}" "cd /root/lifetoy && bash scripts/deps.sh tests"
  git rev-parse HEAD >"$prepared"
}
# What a machine has: its processes, devices and name service; and the
# machine's /tmp, where the X servers' lock files must be seen by both
# sides, since a chroot shares the abstract sockets named after them. All in
# this script's own mount namespace. The root is bound on itself first, so
# that in the chroot / is a mount point, which a script there that makes a
# mount namespace of its own (check-arm64-package.sh) needs.
# And the root's compiler cache (scripts/test.sh), kept on the machine, one
# for each release, as on a machine of that release: the tests' builds then
# compile only what changed since the last run, while everything else, the
# libraries built from source among it, starts from nothing in each root.
mount_machine() {
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  mount --bind /tmp "$root/tmp"
  mkdir -p "$compiler_cache" "$root/root/.cache/lifetoy/ccache"
  mount --bind "$compiler_cache" "$root/root/.cache/lifetoy/ccache"
}

trap remove_root EXIT
trap 'exit 1' TERM INT
if [ "$(cat "$prepared" 2>/dev/null)" != "$(git rev-parse HEAD)" ]; then
  [ ! -e "$(dirname "$root")" ] || remove_root
  step "a fresh root, and what the tests need installed in it" make_root
elif ! $prepare_only; then
  mount_machine
fi
if $prepare_only; then
  # The mounts go with this process's namespace: the root stays, a plain folder.
  trap - EXIT
  exit 0
fi
test_command="bash scripts/test.sh"
if [ -n "$dist" ]; then
  mkdir -p "$root/root/release"
  cp "$dist"/*.deb "$dist"/*.zip "$root/root/release/"
  zips=("$root"/root/release/lifetoy-*-windows-x64.zip)
  if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    echo "FAIL: $dist should hold one Windows zip" >&2
    exit 1
  fi
  # The Windows tests run once, on the release's program, inside test.sh.
  test_command="LIFETOY_WINDOWS_ZIP=/root/release/${zips[0]##*/} $test_command"
fi
step "$test_command" in_root "$test_command"
if [ -n "$dist" ]; then
  arch=$(dpkg --print-architecture)
  # apt-get installs the package and fetches what it lacks.
  step "the $arch release package, installed" bounded 20m "the $arch release package's check in the root" \
    "${root_shell[@]}" "cd /root/lifetoy &&
     bash scripts/check-installed-package.sh /root/release/lifetoy_*_$arch.deb build/tests/screenshot"
  step "the arm64 release package" in_root \
    "bash scripts/check-arm64-package.sh /root/release/lifetoy_*_arm64.deb build/tests/screenshot build/lifetoy"
fi
