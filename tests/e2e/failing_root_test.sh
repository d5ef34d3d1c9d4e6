#!/usr/bin/env bash
# A system root that cannot be written: the host and grelm need name the file system's state,
# not another host or the drive count; a host on a full root says why and exits, and once space
# is freed a host starts. The roots are a read-only bind mount and a small full tmpfs in a
# private mount namespace, so the test needs the right to make one (root).
# Usage: failing_root_test.sh BUILD_DIR
set -euo pipefail
# shellcheck source=private_mounts.sh
. "$(dirname "$0")/private_mounts.sh"
enter_private_mounts "$@"
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"
# The root's mount goes before the fixture removes the folder it is on; cleanup takes the
# script's status from $?.
trap 'status=$?; set +e; umount "$GRELM_SYSROOT" 2>/dev/null; (exit $status); cleanup' EXIT

# Each case: how the root fails, and the system's text of that cause.
cases=(
  "read-only|Read-only file system"
  "full|No space left on device"
)

make_root() {
  case "$1" in
    read-only)
      mkdir -p "$GRELM_SYSROOT"
      "$grelm" install > /dev/null
      "$grelm" need 2 > /dev/null
      mount --bind -o ro "$GRELM_SYSROOT" "$GRELM_SYSROOT"
      ;;
    full)
      mkdir -p "$GRELM_SYSROOT"
      # Room for the installed driver and ASPI module of any build, sanitized ones too.
      mount -t tmpfs -o size=64m tmpfs "$GRELM_SYSROOT"
      "$grelm" install > /dev/null
      "$grelm" need 2 > /dev/null
      dd if=/dev/zero of="$GRELM_SYSROOT/filler" bs=4k 2>/dev/null || true
      ;;
  esac
}

for entry in "${cases[@]}"; do
  IFS='|' read -r state cause <<< "$entry"
  make_root "$state"

  if "$grelm" need 3 2> "$work/need.txt"; then fail "$state root: grelm need 3 succeeded"; fi
  grep -q "grelm: cannot set up 3 virtual drives: the registry hive .*SYSTEM.reg cannot be written: $cause" \
    "$work/need.txt" || fail "$state root: grelm need says: $(cat "$work/need.txt")"
  grep -q "can be had here" "$work/need.txt" && fail "$state root: grelm need blames the count"

  status=0
  timeout 10 "$host" 2> "$work/host.log" || status=$?
  [ "$status" -eq 1 ] || fail "$state root: the host did not exit with a failure (status $status)"
  grep -q "$cause" "$work/host.log" || fail "$state root: the host does not say '$cause'"
  grep -q "already running" "$work/host.log" && fail "$state root: the host blames another host"
  echo "$state root: grelm need and the host say '$cause'"

  if [ "$state" = full ]; then
    grep -q "cannot publish virtual drive" "$work/host.log" || fail "the host does not say what failed"
    rm "$GRELM_SYSROOT/filler"
    rerun_host || fail "no host started once space was freed"
    [ "$(ls "$GRELM_SYSROOT/drives" | wc -l)" -eq 2 ] || fail "the host after the full root has no drives"
    stop_host
    echo "full root: a host starts once space is freed"
  fi
  umount "$GRELM_SYSROOT"
  rm -rf "$GRELM_SYSROOT"
done
echo "PASS"
