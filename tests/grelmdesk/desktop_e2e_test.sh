#!/usr/bin/env bash
# End to end for the desktop program on a fresh system root: install the driver, start the I/O
# supervisor host with two drives, run the desktop program's scenario on Qt's offscreen
# platform, check the library file's bytes and the settings in the user hive, stop the host.
# Usage: desktop_e2e_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
export QT_QPA_PLATFORM=offscreen
# shellcheck source=../e2e/host_fixture.sh
. "$(dirname "$0")/../e2e/host_fixture.sh"

mkdir -p "$work/disc"
echo "Files of the end-to-end disc" > "$work/disc/readme.txt"
"$grelm" mkiso --title "EndToEnd" "$work/disc" "$work/e2e.gmd" > /dev/null

start_host 2

GRELM_E2E_IMAGE="$work/e2e.gmd" "$build/bin/grelmdesk_e2e" || fail "the desktop scenario failed"

# "category.inf": the default category holding the one image, and no further category.
expected="$work/expected.inf"
path="$work/e2e.gmd"
{
  printf '\x10Default category\x01\x00\x00\x00\x08EndToEnd'
  printf "$(printf '\\x%02x' "${#path}")"
  printf '%s' "$path"
  printf '\x00\x00\x00\x00'
} > "$expected"
cmp "$expected" "$GRELM_SYSROOT/category.inf" || fail "category.inf holds other bytes"
grep -q '"LastStyle"=dword:00000001' "$GRELM_SYSROOT/WINDOWS/USER.reg" ||
  fail "the settings do not hold the list style"
kill -0 "$host_pid" 2>/dev/null || fail "the host died"
echo "PASS"
