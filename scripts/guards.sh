# shellcheck shell=bash
# Shared by the scripts that fetch, mount or wait (sourced): a time limit for
# a step that can hang, mounts that go when the script goes, and a step run
# beside the next ones that is waited for however the script ends.

# Starts CMD in the background as step NAME, its output kept aside: steps
# beside the next ones, where none of them keeps every core busy.
# beside_done NAME waits for it, shows its output and returns its status.
# Should the script end before then, it waits for every such step first, so
# that nothing they started is left running (the script's EXIT trap is this
# wait).
# Usage: beside NAME CMD [ARG...]; ...; beside_done NAME
declare -A beside_pid=() beside_log=() beside_start=()
beside() {
  local name=$1
  shift
  beside_log[$name]=$(mktemp)
  beside_start[$name]=$SECONDS
  "$@" >"${beside_log[$name]}" 2>&1 &
  beside_pid[$name]=$!
  trap beside_left EXIT
}
beside_left() {
  local name
  for name in "${!beside_pid[@]}"; do
    wait "${beside_pid[$name]}" 2>/dev/null || true
    rm -f "${beside_log[$name]}"
  done
}
beside_done() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  cat "${beside_log[$name]}"
  rm -f "${beside_log[$name]}"
  echo "(done in $((SECONDS - beside_start[$name])) s, beside the steps before this one)"
  unset "beside_pid[$name]" "beside_log[$name]" "beside_start[$name]"
  return "$status"
}

# Runs CMD with at most LIMIT (as timeout(1) takes it: 90s, 15m), then stops
# it and everything it started, and says that WHAT hung. timeout gives CMD a
# process group of its own and passes a TERM or INT it gets on to that whole
# group, so a script stopped in the middle of a step stops the step at once
# too; whatever ignores the TERM is killed 30 s later. That group is not
# the terminal's: CMD must not ask anything there (sudo's password).
# Usage: bounded LIMIT WHAT CMD [ARG...]
bounded() {
  local limit=$1 what=$2 status=0
  shift 2
  timeout --kill-after=30s "$limit" "$@" || status=$?
  case $status in
    124) echo "FAIL: $what: still running after $limit, so stopped" >&2 ;;
    137) echo "FAIL: $what: killed (still running 30 s after its limit of $limit, or by another)" >&2 ;;
  esac
  return "$status"
}

# Runs the calling script again, with the same arguments, in a mount
# namespace of its own, unless it already runs in the one it made: whatever
# it and its children mount (mmdebstrap's own mounts too) is seen by them
# alone, and goes when the last of them ends, however it ends (SIGKILL too).
# So no failure leaves a bind mount of the machine's /tmp or /dev behind for
# an rm -rf to go through. unshare replaces the process without a fork, so
# the script keeps its process id, and whoever started it can still signal
# it. To be called at the script's top, before it changes folder. Run by a
# user other than root, the script mounts nothing (mmdebstrap then makes a
# user namespace of its own), and runs as it is.
# Usage: private_mounts "$@"
private_mounts() {
  [ "$(id -u)" -eq 0 ] || return 0
  [ "${LIFETOY_PRIVATE_MOUNTS:-}" = "$$" ] && return 0
  export LIFETOY_PRIVATE_MOUNTS=$$
  exec unshare --mount --propagation private -- bash "$0" "$@"
}

# Prints the mount points at FOLDER or under it, one a line.
# Usage: mounts_under FOLDER
mounts_under() { findmnt -rn -o TARGET | grep -E "^$1(/|$)" || true; }

# Removes FOLDER and all in it, never through a mount: the mounts under it
# are undone first, and should one stay, the folder stays too and this
# fails, saying which. A bind mount of the machine's /tmp or /dev lies on
# the same file system, so rm's --one-file-system alone would not stop there.
# Usage: remove_unmounted FOLDER
remove_unmounted() {
  local m
  for m in $(mounts_under "$1" | sort -r); do
    umount -R "$m" 2>/dev/null || true
  done
  if [ -n "$(mounts_under "$1")" ]; then
    echo "FAIL: still mounted in $1, so it is left in place:" >&2
    mounts_under "$1" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}
