#!/usr/bin/env bash
# Builds everything and runs all tests: the folder layers of the includes, the unit tests, the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, the installed suite and its Debian
# package, then a short run of every fuzz target.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/check-layering.sh" --self-test
"$top/scripts/check-layering.sh"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
"$top/scripts/run-ctest.sh" "${GRELM_BUILD_DIR:-$top/build}"
"$top/scripts/test-sanitized.sh"
"$top/scripts/check-install.sh"
"$top/fuzz/run.sh" "${GRELM_FUZZ_SECONDS:-20}"
