#!/usr/bin/env bash
# Runs the tests of a build tree (ctest, any further arguments passed on) with a temporary folder
# of their own, and fails when they leave anything in it: every test makes its files in private
# temporary folders and removes them. Run as root, the tests also get a /dev/shm of their own
# (a private mount namespace), and the run fails when they leave named objects there; elsewhere
# /dev/shm is shared with this user's other programs, and each test checks its own system roots.
# Usage: run-ctest.sh BUILD_DIR [CTEST_ARGUMENTS...]
set -euo pipefail
build="$1"
shift
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/grelm-tests.XXXXXX")"
# Others may pass through, as through /tmp: tests run children as another user.
chmod 755 "$run_tmp"
# Qt keeps its runtime files there when the session names no folder for them.
runtime="$(mktemp -d "${TMPDIR:-/tmp}/grelm-runtime.XXXXXX")"
shm_left="$runtime/shm-left"
status=0

run_ctest() {
  TMPDIR="$run_tmp" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$runtime}" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
}

# In its own mount namespace: a fresh /dev/shm (open to all, as the real one), the tests, then
# the list of what they left in it.
# shellcheck disable=SC2317  # called in the namespace's shell
private_shm_run() {
  mount -t tmpfs -o mode=1777 grelm-test-shm /dev/shm || return 1
  local run_status=0
  run_ctest "$@" || run_status=$?
  ls -A /dev/shm > "$shm_left"
  return "$run_status"
}

if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private \
  mount -t tmpfs grelm-test-shm /dev/shm 2>/dev/null; then
  export -f run_ctest private_shm_run
  export build run_tmp runtime shm_left
  unshare --mount --propagation private bash -c 'private_shm_run "$@"' run-ctest "$@" ||
    status=$?
  if [ ! -f "$shm_left" ]; then
    echo "the tests' own /dev/shm could not be set up" >&2
    status=1
  elif [ -s "$shm_left" ]; then
    echo "the tests left $(wc -l < "$shm_left") named objects in /dev/shm:" >&2
    head -20 "$shm_left" >&2
    status=1
  fi
else
  run_ctest "$@" || status=$?
fi
if [ -n "$(ls -A "$run_tmp")" ]; then
  echo "the tests left files in their temporary folder:" >&2
  ls -A "$run_tmp" | head -20 >&2
  status=1
fi
rm -rf "$run_tmp" "$runtime"
exit "$status"
