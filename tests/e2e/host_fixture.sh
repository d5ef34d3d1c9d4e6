# Sourced by the end-to-end scripts (with $build set): a fresh system root in $work, removed
# again when the script ends together with the host it started, and fail(), which shows the
# host's log. Sets work, GRELM_SYSROOT, GRELM_SHELL, grelm, host and host_pid; without_user_systemd
# keeps the programs from starting the host through a user systemd.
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

# The name prefix of the named objects of system root $1 in /dev/shm, as the library makes it:
# the user, then the FNV-1a hash of the root's path.
shm_prefix() {
  local text=$1 hash=-3750763034362895579 i c
  for ((i = 0; i < ${#text}; i++)); do
    LC_ALL=C printf -v c '%d' "'${text:i:1}"
    hash=$(((hash ^ (c & 255)) * 1099511628211))
  done
  printf 'grelm.%d.%016x.' "$(id -u)" "$hash"
}

# Stops the host and removes the system root; fails when the programs left named objects of it.
cleanup() {
  local status=$?
  stop_host
  rm -rf "$work"
  local left
  left=$(ls /dev/shm | grep -c "^$(shm_prefix "$GRELM_SYSROOT")" || true)
  if [ "$left" -ne 0 ]; then
    echo "FAIL: $left named objects of $GRELM_SYSROOT were left in /dev/shm" >&2
    exit 1
  fi
  exit "$status"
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
  for _ in $(seq 300); do
    [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && return 0
    sleep 0.1
  done
  fail "the host did not start"
}

# A runtime folder without a user systemd, so that the programs start the host themselves.
without_user_systemd() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Kills the host outright, as a crash would.
kill_host() {
  kill -9 "$host_pid"
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# Starts a host again on what is installed, with a fresh log; succeeds once it says it runs.
rerun_host() {
  # Emptied here: the new host's redirection truncates it only once that process runs, and the
  # wait below must not find the last host's "running".
  : > "$work/host.log"
  "$host" 2>> "$work/host.log" &
  host_pid=$!
  for _ in $(seq 300); do
    grep -q "running" "$work/host.log" && return 0
    sleep 0.1
  done
  return 1
}
