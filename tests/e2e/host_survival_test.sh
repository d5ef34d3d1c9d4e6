#!/usr/bin/env bash
# The drive host against what would hang or kill it: an image stored on the drive it goes into,
# a host killed with mounts in place, a stop while a shell sits in a drive, FIFOs where images,
# sheets and BIN files should be.
# Usage: host_survival_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"

drives="$GRELM_SYSROOT/drives"
mkdir -p "$work/src"
head -c 300000 /dev/urandom > "$work/src/data.bin"
echo "small" > "$work/src/small.txt"
xorriso -as mkisofs -R -J -o "$work/test.iso" "$work/src" 2>/dev/null
"$grelm" pack "$work/test.iso" "$work/test.gmd" > /dev/null

# The mounts on a folder, as the kernel lists them.
mounts_on() { awk -v m="$1" '$5 == m' /proc/self/mountinfo | wc -l; }

# Runs "$@" and fails unless it succeeds within $1 seconds.
within() {
  local seconds=$1
  shift
  timeout "$seconds" "$@" || fail "'$*' did not succeed within $seconds s (status $?)"
}

# Runs "${@:3}" with its output in $2 and fails unless it is refused within $1 seconds.
refused_within() {
  local seconds=$1 out=$2 status=0
  shift 2
  timeout "$seconds" "$@" > "$out" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "'$*' still ran after $seconds s"
  [ "$status" -ne 0 ] || fail "'$*' was not refused"
}

start_host 2
letter="$(ls "$drives" | head -1)"
mount="$drives/$letter"

# --- An image stored on the drive it is inserted into is refused at once.
"$grelm" insert "$letter" "$work/test.gmd" > /dev/null
cp "$work/test.gmd" "$work/copy.gmd"
mkdir -p "$work/pack-src"
cp "$work/test.gmd" "$work/pack-src/inner.gmd"
xorriso -as mkisofs -R -J -o "$work/outer.iso" "$work/pack-src" 2>/dev/null
"$grelm" pack "$work/outer.iso" "$work/outer.gmd" > /dev/null
"$grelm" insert "$letter" "$work/outer.gmd" > /dev/null
start=$(date +%s%N)
refused_within 2 "$work/self.out" "$grelm" insert "$letter" "$mount/inner.gmd"
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed" -lt 2000 ] || fail "the self-insert was answered after $elapsed ms"
grep -q "lies on a virtual drive" "$work/self.out" || fail "no reason given: $(cat "$work/self.out")"
# Sent straight to the host (past the command's own check), it is refused there too.
within 2 "$build/bin/host_client" insert "$letter" "$mount/inner.gmd" ||
  fail "the raw self-insert failed"
grep -q "the image lies on a virtual drive; copy it to a disk first" "$work/host.log" || fail "the host did not say why"
within 2 ls "$mount" > /dev/null
echo "self-insert answered in $elapsed ms"

# --- Four clients sending one byte every 5 s hold none of the host's serving threads.
within 20 "$build/bin/host_client" slow-queries "$letter" 100 || fail "queries went unanswered"

# --- Another user who made the library's main mutex first, open to all, and holds it: every
# command still answers at once; those that reach no drive never meet the object, and one that
# lists the drives says what it refused.
# The other user is made by becoming user 65534, which needs root.
another_users_object() {
  mutex_object="/$(shm_prefix "$GRELM_SYSROOT")grelm_vondel32_main_mutex.mutex"
  "$build/bin/host_client" squat "$mutex_object" > "$work/squatter.out" &
  squatter=$!
  # Gone with the script, however that ends.
  trap 'status=$?; kill "$squatter" 2>/dev/null; (exit "$status"); cleanup' EXIT
  for _ in $(seq 300); do
    grep -q ready "$work/squatter.out" || ! kill -0 "$squatter" 2>/dev/null && break
    sleep 0.1
  done
  grep -q ready "$work/squatter.out" || fail "the other user could not make the object"
  for command in "drives" "info $work/test.gmd" "check $work/test.gmd" "need 2" \
    "insert $letter $work/test.gmd"; do
    status=0
    # shellcheck disable=SC2086
    timeout 2 "$grelm" $command > "$work/squat.out" 2>&1 || status=$?
    [ "$status" -ne 124 ] || fail "grelm $command waited on the other user's object"
    ! grep -q "refused the named object" "$work/squat.out" ||
      fail "grelm $command opened the drives' named objects: $(cat "$work/squat.out")"
  done
  status=0
  timeout 2 "$grelm" cdroms > "$work/squat.out" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "grelm cdroms waited on the other user's object"
  grep -q "refused the named object /dev/shm$mutex_object: it belongs to user 65534" \
    "$work/squat.out" || fail "grelm cdroms did not say what it refused: $(cat "$work/squat.out")"
  # Still holding its locks: the commands answered beside them, not after them.
  if ! kill -0 "$squatter" 2>/dev/null; then
    status=0
    wait "$squatter" || status=$?
    fail "the other user's process ended (status $status) before the commands did"
  fi
  kill "$squatter"
  wait "$squatter" 2>/dev/null || true
  trap cleanup EXIT
  rm -f "/dev/shm$mutex_object"
  echo "5 of 5 commands answered beside another user's object"
}
if [ "$(id -u)" -eq 0 ]; then
  another_users_object
else
  echo "NOT RUN: another user's named object (making one as user 65534 needs root)"
fi

# --- A FIFO where an image should be is refused at once, by the command and by the host.
mkfifo "$work/fifo.gmd"
refused_within 2 "$work/fifo.out" "$grelm" insert "$letter" "$work/fifo.gmd"
grep -q "not a regular file" "$work/fifo.out" || fail "FIFO insert: $(cat "$work/fifo.out")"
within 2 "$build/bin/host_client" insert "$letter" "$work/fifo.gmd"
within 2 ls "$mount" > /dev/null
# A FIFO sheet or BIN through attach, and one the letter table names while the host runs.
mkfifo "$work/fifo.cue" "$work/fifo.bin"
printf 'FILE "fifo.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > "$work/binfifo.cue"
for sheet in fifo.cue binfifo.cue; do
  refused_within 2 "$work/attach.out" "$grelm" attach Q "$work/$sheet"
  grep -q "not a regular file" "$work/attach.out" || fail "attach $sheet: $(cat "$work/attach.out")"
done
"$build/bin/host_client" name-letter Q "$work/fifo.cue"
for _ in $(seq 300); do grep -q "cannot play Q" "$work/host.log" && break; sleep 0.1; done
grep -q "cannot play Q.*not a regular file" "$work/host.log" || fail "the watcher did not refuse"
within 2 "$grelm" drives > /dev/null

# --- SIGTERM while a shell sits in a drive: the host names the drive and ends within a second.
( cd "$mount" && exec sleep 30 ) &
shell=$!
for _ in $(seq 300); do [ "$(readlink "/proc/$shell/cwd")" = "$mount" ] && break; sleep 0.1; done
[ "$(readlink "/proc/$shell/cwd")" = "$mount" ] || fail "the shell did not get into $mount"
start=$(date +%s%N)
kill "$host_pid"
within 2 tail -s 0.02 --pid="$host_pid" -f /dev/null
elapsed=$((($(date +%s%N) - start) / 1000000))
host_pid=""
# It takes some 50 ms; the limit leaves room for a loaded machine's disk, as the stop writes the
# registry. Before, the host waited for the shell (30 s here).
[ "$elapsed" -lt 2000 ] || fail "the host took $elapsed ms to stop with a busy drive"
grep -q "drive $letter: is in use" "$work/host.log" || fail "the busy drive was not named"
kill "$shell" 2>/dev/null || true
wait "$shell" 2>/dev/null || true
echo "stop with a busy drive took $elapsed ms"

# --- The FIFO in the letter table at start: the host still serves its control device.
"$host" 2> "$work/host.log" &
host_pid=$!
for _ in $(seq 300); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break; sleep 0.1; done
[ -S "$GRELM_SYSROOT/devices/GRELM98" ] || fail "a FIFO sheet in the letter table held the start"
"$grelm" detach Q > /dev/null

# --- kill -9 in 20 rounds: each new host clears the dead mounts and mounts once.
for round in $(seq 20); do
  kill_host
  rerun_host || fail "round $round: the host did not start"
  [ "$(mounts_on "$mount")" -eq 1 ] || fail "round $round: $(mounts_on "$mount") mounts on $mount"
done
grep -q "detached 1 dead mount" "$work/host.log" || fail "the dead mounts were not named"
# The kernel forgets what it cached of the folders, as after a long idle time (root only).
if [ "$(id -u)" -eq 0 ]; then
  sync
  echo 2 > /proc/sys/vm/drop_caches
else
  echo "NOT RUN: a restart after the kernel's caches are dropped (dropping them needs root)"
fi
kill_host
rerun_host || fail "the host did not start after the caches were dropped"
for folder in "$drives"/*; do
  [ "$(mounts_on "$folder")" -eq 1 ] || fail "$(mounts_on "$folder") mounts on $folder"
done
"$grelm" insert "$letter" "$work/test.gmd" > /dev/null
diff -r "$work/src" "$mount" || fail "the drive shows other files after 21 restarts"
echo "21 restarts after kill -9: one mount per drive"

# --- Mounts that cannot be made: the host says which and why, and does not run. The file
# system in the way is mounted by root.
stop_host
if [ "$(id -u)" -eq 0 ]; then
  mount -t tmpfs none "$mount" 2>/dev/null || fail "cannot put a file system on $mount"
  if timeout 5 "$host" 2> "$work/host.log"; then fail "the host ran with a drive it cannot mount"; fi
  grep -q "cannot mount virtual drive $letter: .*already" "$work/host.log" ||
    fail "the failed mount was not named: $(cat "$work/host.log")"
  umount "$mount"
else
  echo "NOT RUN: a drive folder with a file system in the way (mounting one needs root)"
fi

# --- A driver that cannot be loaded, then none: the host names the file and the loader's reason,
# and runs with no virtual drives, serving no control device.
pdr="$GRELM_SYSROOT/WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR"
mv "$pdr" "$work/GRELM98.PDR"
echo "no module" > "$pdr"
for case in broken missing; do
  rerun_host || fail "$case driver: the host did not start: $(cat "$work/host.log")"
  grep -q "running; no virtual drives: no GRELM98 driver could be started" "$work/host.log" ||
    fail "$case driver: $(cat "$work/host.log")"
  [ "$case" = missing ] || grep -q "driver not loaded: $pdr: file too short" "$work/host.log" ||
    fail "the loader's reason was not given: $(cat "$work/host.log")"
  [ ! -S "$GRELM_SYSROOT/devices/GRELM98" ] || fail "$case driver: a control device is served"
  stop_host
  rm -f "$pdr"
done
grep -q "none is installed" "$work/host.log" || fail "no reason given without a driver"
mv "$work/GRELM98.PDR" "$pdr"
echo "PASS"
