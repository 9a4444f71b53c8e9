# shellcheck shell=bash
# Shared by the package scripts (sourced): where what they build once per
# machine is kept, Debian's build flags and the checks every Debian package
# of the program must pass.

# The folder of what the builds make once per machine and share between
# checkouts (the Windows build's library, the arm64 root tree), each under a
# name that says what made it: LIFETOY_CACHE, else the user's cache folder.
cache_dir() {
  # The tilde holds where HOME is not set (a bare environment's root).
  local home=~
  echo "${LIFETOY_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/lifetoy}"
}

# Exports Debian's build flags, hardening included, for ARCH, as its own
# package builds use them. Run from the source tree's root: the flags map
# that path away, so that it leaves no trace in the program.
debian_build_flags() {
  local arch=$1
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CFLAGS="$(DEB_HOST_ARCH=$arch dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH=$arch dpkg-buildflags --get CFLAGS)"
  CXXFLAGS="$(DEB_HOST_ARCH=$arch dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH=$arch dpkg-buildflags --get CXXFLAGS)"
  LDFLAGS="$(DEB_HOST_ARCH=$arch dpkg-buildflags --get LDFLAGS)"
  export CFLAGS CXXFLAGS LDFLAGS
}

# Shows the package, then fails unless Depends names the library and nothing
# of the build, and lintian reports no error, warning or pedantic tag
# (informational ones are shown).
check_debian_package() {
  local deb=$1 depends report
  echo "== $deb ($(stat -c %s "$deb") bytes)"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  depends=$(dpkg-deb --field "$deb" Depends)
  grep -q 'liballegro4.4' <<<"$depends" || { echo "FAIL: Depends lacks the library: $depends"; return 1; }
  if grep -qE -- '-dev\b|cmake|gtest|benchmark' <<<"$depends"; then
    echo "FAIL: Depends names build packages: $depends"; return 1
  fi
  echo "== lintian --pedantic"
  # Debian 12's lintian leaves a cache file in its temporary folder: a
  # private one goes with the check.
  local scratch
  scratch=$(mktemp -d)
  report=$(TMPDIR=$scratch lintian --pedantic --info --color never "$deb" 2>&1 |
    grep -v '^running with root privileges' || true)
  rm -rf "$scratch"
  [ -z "$report" ] || echo "$report"
  # lintian fails the metadata on any AppStream warning; the project's own
  # check, which accepts only the missing home page, has the last word.
  if grep -qE '^W: lifetoy: appstream-metadata-validation-failed' <<<"$report"; then
    local tree
    tree=$(mktemp -d)
    dpkg-deb --extract "$deb" "$tree"
    bash scripts/check-metainfo.sh "$tree"/usr/share/metainfo/*.metainfo.xml || { rm -rf "$tree"; return 1; }
    rm -rf "$tree"
    report=$(grep -vE '^W: lifetoy: appstream-metadata-validation-failed' <<<"$report" || true)
  fi
  if grep -qE '^[EWP]: ' <<<"$report"; then
    echo "FAIL: lintian reports errors, warnings or pedantic tags"; return 1
  fi
  echo "lintian: clean"
}
