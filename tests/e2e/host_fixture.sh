# Sourced by the end-to-end scripts (with $build set): a fresh system root in $work, removed
# again when the script ends together with the host it started, and fail(), which shows the
# host's log. Sets work, GRELM_SYSROOT, GRELM_SHELL, grelm, host and host_pid.
work="$(mktemp -d)"
export GRELM_SYSROOT="$work/root" GRELM_SHELL=off
grelm="$build/bin/grelm"
host="$build/bin/grelm-ios"
host_pid=""

# A host that a command started is no child of the script: wait for it by polling.
stop_host() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid"
    wait "$host_pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$host_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  host_pid=""
}

cleanup() {
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/host.log" ] && sed 's/^/host: /' "$work/host.log" >&2
  exit 1
}

# Installs the driver for $1 drives and starts the host; returns once it serves requests.
start_host() {
  "$grelm" install > /dev/null
  "$grelm" need "$1" > /dev/null
  "$host" 2> "$work/host.log" &
  host_pid=$!
  for _ in $(seq 100); do
    [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && return 0
    sleep 0.1
  done
  fail "the host did not start"
}
