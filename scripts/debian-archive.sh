# shellcheck shell=bash
# Shared by the scripts that fetch from Debian's archive (sourced): where
# this machine's apt finds Debian, read from its own sources and never
# written in the project.

# Prints the address of the machine's main Debian archive: the first one
# its apt sources list for its own release (deb822 files or one-line
# entries).
debian_mirror() {
  local suite uri
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  uri=$(awk -v s="$suite" '
    /^URIs:/ { uris = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) { print uris; exit } }
    /^$/ { uris = "" }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$uri" ] && [ -e /etc/apt/sources.list ]; then
    uri=$(awk -v s="$suite" '$1 == "deb" && $0 !~ /\[/ && $3 == s { print $2; exit }
      $1 == "deb" && $2 ~ /^\[/ { for (i = 3; i < NF; i++) if ($i ~ /\]$/) { if ($(i + 2) == s) { print $(i + 1); exit } } }' \
      /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "no Debian archive for $suite in this machine's apt sources" >&2; return 1; }
  echo "$uri"
}

# Prints the machine's apt sources as mmdebstrap takes them, one a line: its
# deb822 files by path, its one-line entries as they stand.
machine_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && echo "$f"
  done
  [ -e /etc/apt/sources.list ] && grep -E '^deb ' /etc/apt/sources.list
  return 0
}

# Packages of a merged-/usr release (Debian 13 on) put the loader in usr/lib
# only, and a tree that mmdebstrap extracts has no lib -> usr/lib link to
# find it by: makes the links TREE lacks.
merge_usr_links() {
  local d
  for d in bin sbin lib; do
    [ -e "$1/$d" ] || ln -s "usr/$d" "$1/$d"
  done
}
