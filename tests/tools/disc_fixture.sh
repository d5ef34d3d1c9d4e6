# Sourced first by the end-to-end scripts of the disc commands: a work folder of their own, the
# current folder, with a system root in it, gone at exit with the I/O supervisor host the script
# started (as $ios) and, first, the commands still running after a failure. A script with more
# to undo at exit sets extra_cleanup.
# Usage: . disc_fixture.sh BUILD_DIR
set -euo pipefail
build=$1
grelm=$build/bin/grelm
work=$(mktemp -d)
ios=""
extra_cleanup=true
# The host is stopped and waited for before its system root goes.
stop_host() { [ -z "$ios" ] || { kill "$ios"; wait "$ios" || true; ios=""; }; }
trap 'stop_host; wait; "$extra_cleanup"; rm -rf "$work"' EXIT
export GRELM_SYSROOT=$work/sysroot GRELM_SHELL=off
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
