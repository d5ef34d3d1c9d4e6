#!/usr/bin/env bash
# Reading compressed discs through the drives' mounts, cold, against the same readers elsewhere:
# N readers of N files on one drive against the same readers spread over four drives (how far
# one drive's reads go on together), eight readers of one drive against the kernel's squashfs
# over a loop device, and walks of 100,000 entries (ls -lR, find -size) against the same.
# Each row is the median of $GRELM_BENCH_RUNS paired runs (default 5), in alternating order;
# cold is a fresh insert or mount with the page cache dropped before it and again before the run.
# Runs as root (loop mounts, drop_caches), on the cores this process may use. GRELM_BENCH_READERS
# sets N (default 16); GRELM_BENCH_HOST_DIR a folder holding another grelm-ios and GRELM98.PDR
# (an older build) to serve the drives; GRELM_BENCH_ROWS a regular expression of the rows to
# measure; GRELM_BENCH_ROWS_TO a file to write the rows to instead
# of printing them (run.sh adds them to its table).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench_data.sh
. "$top/bench/bench_data.sh"
# shellcheck source=pairing.sh
. "$top/bench/pairing.sh"
bench_setup drive_reads.sh 5 mksquashfs /usr/bin/time fusermount3 taskset perl mount
host_dir="${GRELM_BENCH_HOST_DIR:-$(dirname "$grelm")}"
readers="${GRELM_BENCH_READERS:-16}"
baseline=""
only="${GRELM_BENCH_ROWS:-}"
drives=4

# --- Inputs: $readers files cut from the folder's 1 GiB file, and the 100,000 entries.
if [ ! -d "readers$readers" ]; then
  mkdir -p "readers$readers.part"
  for r in $(seq 0 $((readers - 1))); do
    dd if="$tree/large file.bin" of="readers$readers.part/part $r.bin" bs=1M \
      skip=$((r * 1024 / readers)) count=$((1024 / readers)) status=none
  done
  mv "readers$readers.part" "readers$readers"
fi
[ -d entries ] || make_entries
for input in "readers$readers" entries; do
  [ -f "$input.gmd" ] || "$grelm" mkiso --compress "$input" "$input.gmd" >/dev/null
  [ -f "$input.sqfs" ] || mksquashfs "$input" "$input.sqfs" -comp lzo -Xalgorithm lzo1x_1 \
    -noappend -no-progress -quiet >/dev/null
done

# --- The host serving $drives drives, and the kernel's squashfs on a loop device.
export GRELM_SYSROOT="$work/reads-root" GRELM_SHELL=off
rm -rf "$GRELM_SYSROOT"
"$grelm" install >/dev/null
"$grelm" need "$drives" >/dev/null
cp "$host_dir/GRELM98.PDR" "$GRELM_SYSROOT/WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR"
"$host_dir/grelm-ios" 2>reads-host.log &
host_pid=$!
mkdir -p sqmnt
cleanup() {
  umount "$work/sqmnt" 2>/dev/null || true
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break; sleep 0.1; done
mapfile -t letters < <(ls "$GRELM_SYSROOT/drives")
[ "${#letters[@]}" -ge "$drives" ] ||
  { echo "drive_reads.sh: the host serves ${#letters[@]} drives, not $drives" >&2; exit 1; }
mount_of() { echo "$GRELM_SYSROOT/drives/${letters[$1]}"; }

# Inserts `image` afresh into the first `count` drives, cold, until `file` shows in each.
insert_cold() {
  local image=$1 file=$2 count=$3 d
  for d in "${letters[@]}"; do "$grelm" eject "$d" >/dev/null; done
  for d in "${letters[@]}"; do until [ ! -e "$GRELM_SYSROOT/drives/$d/$file" ]; do sleep 0.01; done; done
  cold
  for ((d = 0; d < count; d++)); do
    "$grelm" insert "${letters[$d]}" "$image" >/dev/null
    visible_after "$(mount_of "$d")/$file" 0 >/dev/null
  done
  cold
}
squash_cold() {
  umount sqmnt 2>/dev/null || true
  cold
  mount -t squashfs -o loop,ro "$1" sqmnt
  cold
}

# Reader r reads its own file in the mount of the folders given, taken in turn.
read_spread() {
  local count=$1 r pids=()
  shift
  local folders=("$@")
  for ((r = 0; r < count; r++)); do
    cat "${folders[r % ${#folders[@]}]}/part $r.bin" >/dev/null &
    pids+=($!)
  done
  wait "${pids[@]}"
}
export -f read_spread
spread_timed() { timed bash -c 'read_spread "$@"' read_spread "$@"; }

image="readers$readers.gmd"
last="part $((readers - 1)).bin"
# The host's CPU counts with the readers' (the kernel's squashfs decodes in the readers).
one_drive() { insert_cold "$image" "$last" 1; serving=$host_pid spread_timed "$readers" "$(mount_of 0)"; }
four_drives() {
  insert_cold "$image" "$last" "$drives"
  local folders=() d
  for ((d = 0; d < drives; d++)); do folders+=("$(mount_of "$d")"); done
  serving=$host_pid spread_timed "$readers" "${folders[@]}"
}
pair "$readers readers, 1 drive / over $drives drives" "1.25" one_drive four_drives

eight_ours() { insert_cold "$image" "$last" 1; serving=$host_pid spread_timed 8 "$(mount_of 0)"; }
eight_peer() { squash_cold "readers$readers.sqfs"; spread_timed 8 sqmnt; }
pair "8 readers, cold / kernel squashfs" "1.00" eight_ours eight_peer

# A walk of the entries: a shell command given the folder as $0.
walk_ours() { insert_cold entries.gmd "folder 99" 1; serving=$host_pid timed sh -c "$1" "$(mount_of 0)"; }
walk_peer() { squash_cold entries.sqfs; timed sh -c "$1" sqmnt; }
list='ls -lR "$0"'
sized='find "$0" -size +2k'
ls_ours() { walk_ours "$list"; }
ls_peer() { walk_peer "$list"; }
pair "ls -lR, 100,000 entries, cold / squashfs" "1.20" ls_ours ls_peer
find_ours() { walk_ours "$sized"; }
find_peer() { walk_peer "$sized"; }
pair "find -size, 100,000 entries, cold / squashfs" "1.20" find_ours find_peer
# The two walks, when their rows ran.
if [ -e "$(mount_of 0)/folder 99" ] && [ -e "sqmnt/folder 99" ] &&
  [ "$(ls -lR "$(mount_of 0)" | wc -l)" != "$(ls -lR sqmnt | wc -l)" ]; then
  echo "drive_reads.sh: the two walks differ" >&2
  exit 1
fi
cleanup
trap - EXIT

if [ -n "${GRELM_BENCH_ROWS_TO:-}" ]; then
  printf '%s\n' "${rows[@]}" >"$GRELM_BENCH_ROWS_TO"
else
  echo
  echo "$(nproc) cores ($(taskset -pc $$ | sed 's/.*: //')); medians of $runs paired runs; cores = CPU time / wall time"
  print_rows
fi
