#!/usr/bin/env bash
# The desktop program while its drives' host is killed outright (kill -9): it says so, starts the
# host again, and the drive holds its image again. The host the program started is stopped by
# the cleanup, whatever came of the test.
# Usage: host_restart_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
export QT_QPA_PLATFORM=offscreen
# shellcheck source=../e2e/host_fixture.sh
. "$(dirname "$0")/../e2e/host_fixture.sh"
without_user_systemd

mkdir -p "$work/disc"
echo "Files of the restart disc" > "$work/disc/readme.txt"
"$grelm" mkiso --title "Restart" "$work/disc" "$work/restart.gmd" > /dev/null

start_host 1
status=0
GRELM_E2E_IMAGE="$work/restart.gmd" "$build/bin/grelmdesk_host_restart" || status=$?
host_pid="$("$build/bin/host_pid")" || true
[ "$status" -eq 0 ] || fail "the desktop did not bring the host back with its disc"
echo "PASS"
