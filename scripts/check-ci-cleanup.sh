#!/usr/bin/env bash
# Checks that continuous integration (.ci/run) leaves nothing behind however
# it ends: no mount under the clone, no Debian 13 root, no process. Runs
# .ci/run in a scratch clone of the last commit, where the tests on this
# machine, the release files' completion and the installs (scripts/test.sh,
# scripts/release.sh and scripts/deps.sh, in the Debian 13 root too) are
# stood in by no-ops and the reproducibility check by a stand-in that fails
# or waits, so the real part is the Debian 13 root
# that mmdebstrap makes (about a minute). After each case: findmnt shows
# nothing under the clone, build-trixie is gone, and no process has its
# folder, root or command line there. Also checks that CI refuses a tree
# with changes not committed, and takes one with ignored files. Needs root
# and the machine's Debian archive. The scratch clone is in
# build-ci-cleanup/, removed at the end, every mount undone first.
# Usage: check-ci-cleanup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/guards.sh
scratch=$PWD/build-ci-cleanup
clone=$scratch/lifetoy
ci=

# Processes whose folder, root or command line lies in the clone.
processes_in_clone() {
  local p where
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" != $$ ] || continue
    where="$(readlink "$p/cwd" 2>/dev/null || true) $(readlink "$p/root" 2>/dev/null || true)
      $(tr '\0' ' ' 2>/dev/null <"$p/cmdline" || true)"
    case $where in
      *"$clone"/* | *"$clone "*) echo "${p#/proc/}: $(tr '\0' ' ' 2>/dev/null <"$p/cmdline" || true)" ;;
    esac
  done
}
# Should this check itself fail, what a CI run left goes: its processes,
# then its mounts, then the folder.
clean_up() {
  if [ -n "$ci" ] && kill -0 "$ci" 2>/dev/null; then
    kill -TERM -- "-$ci" 2>/dev/null || true
    timeout 120s tail --pid="$ci" -f /dev/null || kill -KILL -- "-$ci" 2>/dev/null || true
  fi
  remove_unmounted "$scratch"
}
trap clean_up EXIT
trap 'exit 1' INT TERM

clean_up
mkdir -p "$scratch"
timeout 5m git clone -q --no-local . "$clone"
cd "$clone"
# The stand-ins. The root's clone is of this clone's last commit, so its
# scripts/deps.sh is the no-op too: the root is mmdebstrap's alone.
printf '#!/usr/bin/env bash\n# Stand-in: installs nothing.\nexit 0\n' >scripts/deps.sh
# CI's last step is this check: a case that got that far would start it again.
printf '#!/usr/bin/env bash\n# Stand-in: checks nothing.\nexit 0\n' >scripts/check-ci-cleanup.sh
cat >scripts/test.sh <<'EOF'
#!/usr/bin/env bash
# Stand-in: tests nothing; ends CI here when asked.
set -euo pipefail
mkdir -p build
touch build/tests-ran
[ "${STAND_IN_CASE:-}" != stop-after-tests ] || exit 3
EOF
# The stand-in tests write no release file for it to complete.
printf '#!/usr/bin/env bash\n# Stand-in: builds nothing.\nexit 0\n' >scripts/release.sh
cat >scripts/check-reproducible.sh <<'EOF'
#!/usr/bin/env bash
# Stand-in: fails at the moment the case asks for, or waits to be stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$PWD/build/trixie-prepare.log
# Until PATH exists, with a deadline only a hung preparation reaches.
await() {
  local deadline=$((SECONDS + 1200))
  until [ -e "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "stand-in: no $1 after 20 min" >&2; exit 2; }
    sleep 0.2
  done
}
# Whether a process still writes the preparation's log.
log_open() {
  local f
  for f in /proc/[0-9]*/fd/*; do
    [ "$(readlink "$f" 2>/dev/null)" != "$log" ] || return 0
  done
  return 1
}
case $STAND_IN_CASE in
  fail-once-root-ready)
    await build-trixie/prepared
    deadline=$((SECONDS + 300))
    while log_open; do
      [ "$SECONDS" -lt "$deadline" ] || { echo "stand-in: the preparation did not end" >&2; exit 2; }
      sleep 0.2
    done
    echo "stand-in: the Debian 13 root is ready and its preparation has ended; failing now"
    exit 1 ;;
  fail-while-root-made)
    await build-trixie/root
    echo "stand-in: mmdebstrap is making the Debian 13 root; failing now"
    date +%s >build/failed-at
    exit 1 ;;
  wait-for-term)
    await build-trixie/root
    touch build/root-begun
    sleep 1200 ;;
esac
EOF
git -c user.name=check -c user.email=check@localhost commit -qam "stand-ins"
# The check itself stays outside the clone, where it looks for what CI left.
cd "$scratch"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Starts .ci/run with the case CASE, in a session of its own, as a CI
# runner would, so the check can stop its whole process group.
start_ci() {
  rm -rf "$clone/build"
  STAND_IN_CASE=$1 setsid bash "$clone/.ci/run" >"$scratch/$1.log" 2>&1 &
  ci=$!
}
# Waits for CI to end (deadline LIMIT); its exit status in $status.
end_of_ci() {
  timeout "$1" tail --pid="$ci" -f /dev/null || { echo "FAIL: CI still ran after $1" >&2; exit 1; }
  status=0
  wait "$ci" || status=$?
  ci=
}
# What must hold however CI ended.
left_behind() {
  local what=$1
  echo "findmnt under the clone after $what:"
  mounts_under "$clone" | sed 's/^/  /'
  [ -z "$(mounts_under "$clone")" ] || fail "$what: mounts left under the clone (above)"
  [ ! -e "$clone/build-trixie" ] || fail "$what: build-trixie left: $(find "$clone/build-trixie" -mindepth 1 -maxdepth 1 -printf '%f ')"
  local procs
  procs=$(processes_in_clone)
  [ -z "$procs" ] || fail "$what: processes left: $procs"
  # A failed case's leftovers must not reach the next case.
  remove_unmounted "$clone/build-trixie"
}

echo "== a step fails once the Debian 13 root is ready"
start_ci fail-once-root-ready
end_of_ci 20m
tail -3 "$scratch/fail-once-root-ready.log"
[ "$status" -ne 0 ] || fail "CI passed though a step failed"
grep -q "root is ready and its preparation has ended" "$scratch/fail-once-root-ready.log" ||
  fail "the stand-in did not see the root ready"
left_behind "a failure once the root was ready"

echo "== a step fails while the root is being made"
start_ci fail-while-root-made
end_of_ci 10m
ended=$(date +%s)
[ "$status" -ne 0 ] || fail "CI passed though a step failed"
# The preparation's mmdebstrap and apt are stopped at once, not waited for
# (which took a minute more, all the root's downloads and installs).
if [ -e "$clone/build/failed-at" ]; then
  took=$((ended - $(cat "$clone/build/failed-at")))
  echo "CI ended $took s after the failure"
  [ "$took" -le 30 ] || fail "CI ended $took s after the failure: the root's preparation was waited for, not stopped"
else
  fail "the stand-in did not fail while the root was made: $(tail -5 "$scratch/fail-while-root-made.log")"
fi
left_behind "a failure while the root was made"

echo "== CI stopped with TERM while the root is being made"
start_ci wait-for-term
deadline=$((SECONDS + 600))
until [ -e "$clone/build/root-begun" ] || ! kill -0 "$ci" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.2
done
[ -e "$clone/build/root-begun" ] || fail "the root was not begun: $(tail -5 "$scratch/wait-for-term.log")"
kill -TERM -- "-$ci"
stopped=$(date +%s)
end_of_ci 5m
took=$(($(date +%s) - stopped))
echo "CI ended $took s after TERM, with status $status"
[ "$took" -le 30 ] || fail "CI ended $took s after TERM: the root's preparation was waited for, not stopped"
[ "$status" -ne 0 ] || fail "CI passed though stopped"
left_behind "TERM while the root was made"

echo "== CI refuses a tree that is not its last commit, and takes ignored files"
# case | how the tree differs | CI's expected exit status
while read -r name change expected; do
  case $change in
    untracked) echo x >"$clone/stray" ;;
    modified) echo "# a change" >>"$clone/README.md" ;;
    ignored) mkdir -p "$clone/build-other" && echo x >"$clone/build-other/file" ;;
  esac
  start_ci stop-after-tests
  end_of_ci 2m
  ran=false
  [ ! -e "$clone/build/tests-ran" ] || ran=true
  echo "$name: CI's status $status, the tests ran: $ran"
  if [ "$expected" = refused ]; then
    { [ "$status" -eq 1 ] && ! $ran && grep -q "differs from it" "$scratch/stop-after-tests.log"; } ||
      fail "$name: CI did not refuse the tree: $(head -3 "$scratch/stop-after-tests.log")"
  else
    { [ "$status" -eq 3 ] && $ran; } || fail "$name: CI did not take the tree: $(head -3 "$scratch/stop-after-tests.log")"
  fi
  rm -rf "$clone/stray" "$clone/build-other"
  git -C "$clone" checkout -q -- README.md
done <<'EOF'
an-untracked-file untracked refused
a-changed-file modified refused
an-ignored-build-folder ignored taken
EOF

[ "$failures" -eq 0 ] || { echo "FAIL: $failures of the checks above"; exit 1; }
echo "CI left no mount, no root and no process, in every case"
