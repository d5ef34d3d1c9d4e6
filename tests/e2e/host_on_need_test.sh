#!/usr/bin/env bash
# The host starts itself: with the driver installed, no host running and no user systemd,
# "grelm insert" starts grelm-ios and the insert succeeds; "grelm drives" says when the host is
# not running and when the driver is not installed.
# Usage: host_on_need_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"
unset XDG_RUNTIME_DIR
host_pid_of() { "$build/bin/host_pid"; }

mkdir "$work/src"
echo "started on need" > "$work/src/hello.txt"
"$grelm" mkiso "$work/src" "$work/hello.gmd" > /dev/null

# The first virtual drive takes the first letter after C: that nothing else uses.
used="$("$grelm" drives 2> "$work/drives.err" | awk 'NR > 1 { print substr($1, 1, 1) }')"
letter=""
for l in D E F G H I J K L M N O P Q R S T U V W X Y Z; do
  grep -qx "$l" <<< "$used" || { letter="$l"; break; }
done
grep -q "the virtual drive driver is not installed; install it with: grelm install" \
  "$work/drives.err" || fail "drives without the driver said: $(cat "$work/drives.err")"

# Without the driver nothing is started.
"$grelm" insert "$letter" "$work/hello.gmd" > /dev/null 2>&1 && fail "insert without a driver"
host_pid_of > /dev/null && fail "a host was started without the driver"

"$grelm" install > /dev/null
"$grelm" need 1 > /dev/null
"$grelm" drives > /dev/null 2> "$work/drives.err"
grep -q "grelm-ios is not running, so no virtual drive is served; start it with: grelm-ios &" \
  "$work/drives.err" || fail "drives without the host said: $(cat "$work/drives.err")"

"$grelm" insert "$letter" "$work/hello.gmd" > "$work/insert.out" 2> "$work/insert.err" ||
  fail "insert with the host not running failed: $(cat "$work/insert.err")"
host_pid="$(host_pid_of)" || fail "no host answers after the insert"
grep -qx "Inserted $work/hello.gmd into $letter:" "$work/insert.out" ||
  fail "insert said: $(cat "$work/insert.out")"
[ ! -s "$work/insert.err" ] || fail "insert wrote to stderr: $(cat "$work/insert.err")"
grep -q "grelm-ios: running" "$GRELM_SYSROOT/grelm-ios.log" || fail "the host's log is not kept"
cmp "$work/src/hello.txt" "$GRELM_SYSROOT/drives/$letter/hello.txt" ||
  fail "the mount does not hold the image's file"
"$grelm" drives > /dev/null 2> "$work/drives.err"
[ ! -s "$work/drives.err" ] || fail "drives with the host running said: $(cat "$work/drives.err")"

# A running host is used, not started again.
"$grelm" insert "$letter" "$work/hello.gmd" > /dev/null
[ "$(host_pid_of)" = "$host_pid" ] || fail "a second host was started"
"$grelm" eject "$letter" > /dev/null
stop_host
echo "host on need: OK"
