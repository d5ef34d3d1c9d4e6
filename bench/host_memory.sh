#!/usr/bin/env bash
# The host's memory after its drives were read and ejected, against its size when idle: four
# drives each get the disc of 100,000 entries, every file of every drive is read at once, and all
# four are ejected, $GRELM_BENCH_ROUNDS times (default 5). The goal: back within 10 MB of idle.
# Runs on the cores this process may use; GRELM_BENCH_HOST_DIR a folder holding another
# grelm-ios and GRELM98.PDR (an older build) to measure instead. Prints one line; run.sh adds it
# to its table.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench_data.sh
. "$top/bench/bench_data.sh"
bench_setup host_memory.sh 1 fusermount3 tar
host_dir="${GRELM_BENCH_HOST_DIR:-$(dirname "$grelm")}"
rounds="${GRELM_BENCH_ROUNDS:-5}"
drives=4

[ -d entries ] || make_entries
[ -f entries.gmd ] || "$grelm" mkiso --compress entries entries.gmd >/dev/null

export GRELM_SYSROOT="$work/memory-root" GRELM_SHELL=off
rm -rf "$GRELM_SYSROOT"
"$grelm" install >/dev/null
"$grelm" need "$drives" >/dev/null
cp "$host_dir/GRELM98.PDR" "$GRELM_SYSROOT/WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR"
"$host_dir/grelm-ios" 2>memory-host.log &
host_pid=$!
cleanup() {
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break; sleep 0.1; done
mapfile -t letters < <(ls "$GRELM_SYSROOT/drives")
[ "${#letters[@]}" -ge "$drives" ] ||
  { echo "host_memory.sh: the host serves ${#letters[@]} drives, not $drives" >&2; exit 1; }
resident_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$host_pid/status"; }

idle=$(resident_mb)
peak=0
for ((round = 0; round < rounds; round++)); do
  pids=()
  for d in "${letters[@]}"; do
    "$grelm" insert "$d" entries.gmd >/dev/null
    until [ -e "$GRELM_SYSROOT/drives/$d/folder 99" ]; do sleep 0.01; done
    tar -cf - -C "$GRELM_SYSROOT/drives/$d" . | cat >/dev/null &
    pids+=($!)
  done
  wait "${pids[@]}"
  peak=$(awk -v a="$peak" -v b="$(resident_mb)" 'BEGIN { print (b > a ? b : a) }')
  for d in "${letters[@]}"; do "$grelm" eject "$d" >/dev/null; done
  for d in "${letters[@]}"; do
    until [ ! -e "$GRELM_SYSROOT/drives/$d/folder 99" ]; do sleep 0.01; done
  done
done
# The host lets go of a disc as it is ejected; a moment for the last requests to end.
sleep 1
after=$(resident_mb)
line="host memory, idle / after $rounds x $drives drives read and ejected: $idle MB / $after MB (read: $peak MB; goal: within 10 MB of idle); load $(cut -d ' ' -f 1 /proc/loadavg)"
if [ -n "${GRELM_BENCH_ROWS_TO:-}" ]; then echo "$line" >"$GRELM_BENCH_ROWS_TO"; else echo "$line"; fi
