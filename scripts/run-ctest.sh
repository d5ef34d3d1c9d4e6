#!/usr/bin/env bash
# Runs the tests of a build tree (ctest, any further arguments passed on) with a temporary folder
# of their own, and fails when they leave anything in it: every test makes its files in private
# temporary folders and removes them.
# Usage: run-ctest.sh BUILD_DIR [CTEST_ARGUMENTS...]
set -euo pipefail
build="$1"
shift
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/grelm-tests.XXXXXX")"
# Others may pass through, as through /tmp: tests run children as another user.
chmod 755 "$run_tmp"
# Qt keeps its runtime files there when the session names no folder for them.
runtime="$(mktemp -d "${TMPDIR:-/tmp}/grelm-runtime.XXXXXX")"
status=0
TMPDIR="$run_tmp" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$runtime}" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ -n "$(ls -A "$run_tmp")" ]; then
  echo "the tests left files in their temporary folder:" >&2
  ls -A "$run_tmp" | head -20 >&2
  status=1
fi
rm -rf "$run_tmp" "$runtime"
exit "$status"
