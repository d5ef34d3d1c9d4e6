#!/usr/bin/env bash
# The desktop program's first start in a fresh system root without the driver and without a
# user systemd: it installs the driver, starts the host and runs; run from a program folder
# without the driver, it shows the damaged message with the cause and starts nothing.
# Usage: first_start_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
export QT_QPA_PLATFORM=offscreen
# shellcheck source=../e2e/host_fixture.sh
. "$(dirname "$0")/../e2e/host_fixture.sh"
without_user_systemd
host_pid_of() { "$build/bin/host_pid"; }

# The host the program starts is stopped by the cleanup, whatever came of the test.
status=0
"$build/bin/grelmdesk_first_start" \
  --gtest_filter=DesktopFirstStart.InstallsTheMissingDriverStartsTheHostAndRuns || status=$?
host_pid="$(host_pid_of)" || true
[ "$status" -eq 0 ] || fail "the first start did not install the driver and run"
[ -n "$host_pid" ] || fail "no host answers after the first start"
grep -q "grelm-ios: running" "$GRELM_SYSROOT/grelm-ios.log" || fail "the host's log is not kept"
stop_host

export GRELM_SYSROOT="$work/second-root"
mkdir "$work/program"
cp "$build/bin/grelmdesk_first_start" "$work/program/"
status=0
"$work/program/grelmdesk_first_start" \
  --gtest_filter=DesktopFirstStart.ADriverThatCannotBeInstalledIsReportedAsDamage || status=$?
host_pid="$(host_pid_of)" && fail "a host was started without the driver"
[ "$status" -eq 0 ] || fail "a driver that could not be installed was not reported as damage"
echo "PASS"
