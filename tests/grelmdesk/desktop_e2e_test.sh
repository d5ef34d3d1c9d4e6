#!/usr/bin/env bash
# End to end for the desktop program on a fresh system root: install the driver, start the I/O
# supervisor host with two drives, run the desktop program's scenario on Qt's offscreen
# platform, check the library file's bytes and the settings in the user hive, stop the host.
# Usage: desktop_e2e_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
grelm="$build/bin/grelm"
host="$build/bin/grelm-ios"

work="$(mktemp -d)"
export GRELM_SYSROOT="$work/root" GRELM_SHELL=off QT_QPA_PLATFORM=offscreen
host_pid=""
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid"
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/host.log" ] && sed 's/^/host: /' "$work/host.log" >&2
  exit 1
}

mkdir -p "$work/disc"
echo "Files of the end-to-end disc" > "$work/disc/readme.txt"
"$grelm" mkiso --title "EndToEnd" "$work/disc" "$work/e2e.gmd" > /dev/null

"$grelm" install > /dev/null
"$grelm" need 2 > /dev/null
"$host" 2> "$work/host.log" &
host_pid=$!
for _ in $(seq 100); do
  [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break
  sleep 0.1
done
[ -S "$GRELM_SYSROOT/devices/GRELM98" ] || fail "the host did not start"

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
