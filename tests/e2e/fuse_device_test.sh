#!/usr/bin/env bash
# A host whose user cannot open /dev/fuse says so, names the device and what mends it, and exits,
# instead of libfuse's bare "failed to open". The device is made unusable for the host's user by
# a private copy of it, mode 0600, bound over /dev/fuse in a private mount namespace, and the
# host runs as nobody; so the test needs root.
# Usage: fuse_device_test.sh BUILD_DIR
set -euo pipefail
# shellcheck source=private_mounts.sh
. "$(dirname "$0")/private_mounts.sh"
enter_private_mounts root "$@"
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"
trap 'status=$?; set +e; umount /dev/fuse 2>/dev/null; (exit $status); cleanup' EXIT

as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }

chmod 755 "$work"
for needed in "$host" "$work"; do
  as_nobody test -r "$needed" ||
    { echo "NOT RUN: nobody cannot reach $needed (a folder above it is closed to others)"; exit 77; }
done
mkdir -p "$GRELM_SYSROOT"
chown nobody:nogroup "$GRELM_SYSROOT"
as_nobody "$grelm" install > /dev/null
as_nobody "$grelm" need 1 > /dev/null
mknod "$work/fuse" c 10 229
chmod 600 "$work/fuse"
mount --bind "$work/fuse" /dev/fuse

status=0
timeout 10 setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$host" 2> "$work/host.log" ||
  status=$?
[ "$status" -eq 1 ] || fail "the host did not exit with a failure (status $status)"
grep -q "cannot show the virtual drives: cannot open /dev/fuse: Permission denied; this user must be allowed to read and write it" \
  "$work/host.log" || fail "the host says: $(cat "$work/host.log")"
echo "PASS"
