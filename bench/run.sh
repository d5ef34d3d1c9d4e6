#!/usr/bin/env bash
# Every benchmark of grelm against its peer in one run, printed as one table of ratios: folder
# images (warm and cold), packing and unpacking, ripping, inserting, cold reads of a compressed
# drive, and the music player's CPU use. Each row is the median of $GRELM_BENCH_RUNS paired runs (default 5):
# grelm and its peer back to back, in alternating order, on the same input in the same cache
# state. Runs on the cores this process may use (taskset -c 0,1 bench/run.sh gives 2);
# GRELM_BENCH_BASELINE=/path/to/an/older/grelm adds that binary's times as a "before" column;
# GRELM_BENCH_ROWS=REGEX measures only the rows whose names match. Every peer gets the cores
# this process may use, as grelm does. bench/README.md says what is compared with what.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench_data.sh
. "$top/bench/bench_data.sh"
bench_setup run.sh 5 mksquashfs squashfuse zstd lzop lame flac opusenc sox xorriso genisoimage \
  /usr/bin/time fusermount3 taskset perl bc
perl -MTime::HiRes -e 1 || { echo "run.sh: perl lacks Time::HiRes" >&2; exit 1; }
host="$(dirname "$grelm")/grelm-ios"
baseline="${GRELM_BENCH_BASELINE:-}"
only="${GRELM_BENCH_ROWS:-}"
# shellcheck source=pairing.sh
. "$top/bench/pairing.sh"
cores=$(nproc)
first_cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')

# --- Inputs: the folder's ISO; a folder of eight 128 MiB files and the 1 GiB file for the
# reads; the 10-minute three-track audio disc and its tracks as raw files for lame.
[ -f tree.iso ] || xorriso -as mkisofs -quiet -R -J -o tree.iso "$tree" 2>/dev/null
if [ ! -d readtree ]; then
  mkdir -p readtree.part
  for r in $(seq 0 7); do
    dd if="$tree/large file.bin" of="readtree.part/part $r.bin" bs=1M skip=$((r * 128)) count=128 \
      status=none
  done
  mv readtree.part readtree
fi
mkdir -p rip
if [ ! -f rip/audio.cue ]; then
  (cd rip && make_audio_disc 600)
  frames=$(($(stat -c %s rip/audio.bin) / 2352))
  for t in 0 1 2; do
    from=$((frames * t / 3)) to=$((frames * (t + 1) / 3))
    dd if=rip/audio.bin of="rip/t$((t + 1)).raw" bs=2352 skip="$from" count=$((to - from)) \
      status=none
  done
fi

# --- Folder images: grelm mkiso against mksquashfs with the same LZO1X-1, all cores each, the
# folder warm in the page cache and then cold.
folder_cache() { if [ "$cache" = warm ]; then warm "$tree"; else cold; fi; }
mkiso_z() { rm -f out.gmd; folder_cache; timed "$1" mkiso --compress "$tree" out.gmd; }
mkiso_z_ours() { mkiso_z "$grelm"; }
mkiso_z_before() { mkiso_z "$baseline"; }
mkiso_z_peer() {
  rm -f out.sqfs
  folder_cache
  timed mksquashfs "$tree" out.sqfs -comp lzo -Xalgorithm lzo1x_1 -noappend -no-progress -quiet \
    -processors "$cores"
}
cache=warm
pair "mkiso --compress, warm / mksquashfs" "0.50" mkiso_z_ours mkiso_z_peer mkiso_z_before
cache=cold
pair "mkiso --compress, cold / mksquashfs" "0.80" mkiso_z_ours mkiso_z_peer mkiso_z_before
# The drives' rows use the last images made, or make them when those rows were left out.
if [ -f out.gmd ]; then mv out.gmd tree.gmd; fi
if [ -f out.sqfs ]; then mv out.sqfs tree.sqfs; fi

one_core() { timed taskset -c "$first_cpu" "$@"; }
mkiso_ours() { rm -f out.gmd; warm "$tree"; one_core "$grelm" mkiso "$tree" out.gmd; }
mkiso_before() { rm -f out.gmd; warm "$tree"; one_core "$baseline" mkiso "$tree" out.gmd; }
mkiso_peer() { rm -f out.iso; warm "$tree"; one_core genisoimage -quiet -R -J -o out.iso "$tree"; }
pair "mkiso, 1 core / genisoimage -R -J" "1.00" mkiso_ours mkiso_peer mkiso_before
rm -f out.gmd out.iso

# --- Packing an ISO: all cores against zstd -1 on as many threads; one core against lzop -3
# (LZO1X-1 as ours), with and without its checksums.
pack_z() { rm -f pack.gmd; cat tree.iso >/dev/null; timed "$@" pack --compress tree.iso pack.gmd; }
pack_ours() { pack_z "$grelm"; }
pack_before() { pack_z "$baseline"; }
pack_zstd() {
  rm -f pack.zst
  cat tree.iso >/dev/null
  timed zstd -1 -T"$cores" -q -f tree.iso -o pack.zst
}
pair "pack --compress / zstd -1 -T$cores" "0.70" pack_ours pack_zstd pack_before
pack_one_ours() {
  rm -f pack.gmd
  cat tree.iso >/dev/null
  one_core "$grelm" pack --compress --threads 1 tree.iso pack.gmd
}
pack_one_before() {
  rm -f pack.gmd
  cat tree.iso >/dev/null
  one_core "$baseline" pack --compress tree.iso pack.gmd
}
pack_lzop() {
  rm -f pack.lzo
  cat tree.iso >/dev/null
  one_core lzop -3 "$@" -f -o pack.lzo tree.iso
}
pack_lzop_unchecked() { pack_lzop -F; }
pair "pack --compress, 1 core / lzop -3 -F" "1.20" pack_one_ours pack_lzop_unchecked pack_one_before
pair "pack --compress, 1 core / lzop -3" "1.20" pack_one_ours pack_lzop pack_one_before
[ -f pack.gmd ] || pack_one_ours >/dev/null
[ -f pack.lzo ] || pack_lzop >/dev/null
unpack_ours() { rm -f out.iso; cat pack.gmd >/dev/null; one_core "$grelm" unpack pack.gmd out.iso; }
unpack_lzop() { rm -f out.iso; cat pack.lzo >/dev/null; one_core lzop -d -f -o out.iso pack.lzo; }
pair "unpack, 1 core / lzop -d" "1.20" unpack_ours unpack_lzop
if [ -f out.iso ] && ! cmp -s out.iso tree.iso; then echo "run.sh: the unpacked ISO differs" >&2; exit 1; fi
rm -f out.iso pack.zst

# --- Ripping the three tracks of the audio disc against lame on the same frames, three at once.
export GRELM_SHELL=off
rip_env=(env GRELM_SYSROOT="$work/rip/sysroot" GRELM_PLATFORM=nt)
"${rip_env[@]}" "$grelm" attach E "$work/rip/audio.cue" >/dev/null
rip_with() { rm -rf rip/mp3; mkdir rip/mp3; cat rip/audio.bin >/dev/null; timed "${rip_env[@]}" "$1" rip E rip/mp3 --bitrate 128 --mode joint; }
rip_ours() { rip_with "$grelm"; }
rip_before() { rip_with "$baseline"; }
rip_lame() {
  rm -f rip/t?.raw.mp3
  cat rip/t?.raw >/dev/null
  timed sh -c 'printf "%s\n" rip/t1.raw rip/t2.raw rip/t3.raw | xargs -P3 -I{} lame --quiet -r \
    -s 44.1 --bitwidth 16 --signed --little-endian -m j -b 128 --cbr -q 2 -t --nores {} {}.mp3'
}
pair "rip, 3 tracks / lame x3 (xargs -P3)" "1.00" rip_ours rip_lame rip_before
# The same tracks to FLAC and to Opus against flac -8 and opusenc, three at once; and a secure rip
# of the clean disc against a normal one, both to FLAC.
rip_to() { rm -rf rip/out; mkdir rip/out; cat rip/audio.bin >/dev/null; timed "${rip_env[@]}" "$1" rip E rip/out "${@:2}"; }
rip_flac_ours() { rip_to "$grelm" --format flac; }
rip_flac_before() { rip_to "$baseline" --format flac; }
rip_flac_peer() {
  rm -f rip/t?.raw.flac
  cat rip/t?.raw >/dev/null
  timed sh -c 'printf "%s\n" rip/t1.raw rip/t2.raw rip/t3.raw | xargs -P3 -I{} flac -8 -s -f \
    --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 \
    -o {}.flac {}'
}
pair "rip --format flac, 3 tracks / flac -8 x3 (xargs -P3)" "1.00" rip_flac_ours rip_flac_peer rip_flac_before
rip_opus_ours() { rip_to "$grelm" --format opus; }
rip_opus_before() { rip_to "$baseline" --format opus; }
rip_opus_peer() {
  rm -f rip/t?.raw.opus
  cat rip/t?.raw >/dev/null
  timed sh -c 'printf "%s\n" rip/t1.raw rip/t2.raw rip/t3.raw | xargs -P3 -I{} opusenc --quiet \
    --raw --raw-rate 44100 --raw-chan 2 --raw-bits 16 {} {}.opus'
}
pair "rip --format opus, 3 tracks / opusenc x3 (xargs -P3)" "1.00" rip_opus_ours rip_opus_peer rip_opus_before
rip_secure_ours() { rip_to "$grelm" --format flac --secure; }
rip_secure_before() { rip_to "$baseline" --format flac --secure; }
pair "rip --format flac --secure / rip --format flac" "1.30" rip_secure_ours rip_flac_ours rip_secure_before
"${rip_env[@]}" "$grelm" detach E >/dev/null

# --- Drives: grelm-ios serving one virtual drive, against squashfuse mounts of the same files.
export GRELM_SYSROOT="$work/host-root"
rm -rf "$GRELM_SYSROOT"
"$grelm" install >/dev/null
"$host" 2>host.log &
host_pid=$!
mkdir -p sqmnt
cleanup() {
  fusermount3 -u "$work/sqmnt" 2>/dev/null || true
  fusermount3 -u "$work/ptmnt" 2>/dev/null || true
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break; sleep 0.1; done
letter="$(ls "$GRELM_SYSROOT/drives" | head -n 1)"
mount="$GRELM_SYSROOT/drives/$letter"
[ -f tree.gmd ] || "$grelm" mkiso --compress "$tree" tree.gmd >/dev/null
[ -f tree.sqfs ] || mksquashfs "$tree" tree.sqfs -comp lzo -Xalgorithm lzo1x_1 -noappend \
  -no-progress -quiet >/dev/null
[ -f readtree.gmd ] || "$grelm" mkiso --compress readtree readtree.gmd >/dev/null
[ -f readtree.sqfs ] || mksquashfs readtree readtree.sqfs -comp lzo -Xalgorithm lzo1x_1 \
  -noappend -no-progress -quiet >/dev/null

# since_start PATH COMMAND...: runs COMMAND (its output dropped), then waits until PATH shows,
# looking every 0.2 ms; the seconds from the start, on the monotonic clock of this one process.
since_start() {
  perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC,usleep -e '
    my ($path, @command) = @ARGV;
    open(my $out, ">&", \*STDOUT) or die;
    open(STDOUT, ">", "/dev/null") or die;
    my $start = clock_gettime(CLOCK_MONOTONIC);
    system(@command) == 0 or die "run.sh: @command failed\n";
    open(STDOUT, ">&", $out) or die;
    usleep(200) until -e $path;
    printf "%.3f\n", clock_gettime(CLOCK_MONOTONIC) - $start;' "$@"
}
grelm_insert() {
  "$grelm" eject "$letter" >/dev/null
  until [ ! -e "$mount/$2" ]; do sleep 0.01; done
  [ "$3" = cold ] && cold
  since_start "$mount/$2" "$grelm" insert "$letter" "$1"
}
# The squashfuse serving sqmnt, which names it in full (it leaves this folder as it starts).
squashfuse_pid() {
  local p
  for p in $(pgrep -x squashfuse); do
    if tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | grep -qxF "$work/sqmnt"; then echo "$p"; fi
  done
}
# The one before has ended when the next starts, so that one squashfuse serves sqmnt.
squash_mount() {
  fusermount3 -u sqmnt 2>/dev/null || true
  while [ -n "$(squashfuse_pid)" ]; do sleep 0.01; done
  [ "$3" = cold ] && cold
  since_start "sqmnt/$2" squashfuse "$1" "$work/sqmnt"
}
insert_ours() { echo "$(grelm_insert tree.gmd "large file.bin" warm) -"; }
insert_peer() { echo "$(squash_mount tree.sqfs "large file.bin" warm) -"; }
pair "insert -> files shown / squashfuse mount" "1.50" insert_ours insert_peer

read_parallel() {
  local readers=() r
  for r in $(seq 0 7); do
    cat "$1/part $r.bin" >/dev/null &
    readers+=($!)
  done
  wait "${readers[@]}"
}
export -f read_parallel
# The read rows count the CPU of the daemon serving the mount with the readers'.
eight_ours() {
  grelm_insert readtree.gmd "part 7.bin" cold >/dev/null
  cold
  serving=$host_pid timed bash -c 'read_parallel "$0"' "$mount"
}
eight_peer() {
  squash_mount readtree.sqfs "part 7.bin" cold >/dev/null
  cold
  serving=$(squashfuse_pid) timed bash -c 'read_parallel "$0"' sqmnt
}
pair "8 readers of 8 files, cold / squashfuse" "1.00" eight_ours eight_peer
one_ours() {
  grelm_insert tree.gmd "large file.bin" cold >/dev/null
  cold
  serving=$host_pid timed cat "$mount/large file.bin"
}
one_peer() {
  squash_mount tree.sqfs "large file.bin" cold >/dev/null
  cold
  serving=$(squashfuse_pid) timed cat "sqmnt/large file.bin"
}
pair "one 1 GiB file, cold / squashfuse" "1.00" one_ours one_peer
# The folder's ISO inserted as it is, read in place, against the same bytes through the least a
# FUSE file system does (bench/fuse_passthrough over the folder).
mkdir -p ptmnt
iso_ours() { grelm_insert tree.iso "large file.bin" cold >/dev/null; cold; timed cat "$mount/large file.bin"; }
iso_fuse() {
  fusermount3 -u ptmnt 2>/dev/null || true
  cold
  "$build/bin/fuse_passthrough" "$tree" "$work/ptmnt"
  cold
  timed cat "ptmnt/large file.bin"
}
pair "inserted ISO, 1 GiB file, cold / FUSE passthrough" "1.00" iso_ours iso_fuse
fusermount3 -u ptmnt 2>/dev/null || true
# The bytes the last reads gave, when the rows of the large file ran.
if [ -e "$mount/large file.bin" ] && ! cmp -s "$mount/large file.bin" "$tree/large file.bin"; then
  echo "run.sh: drive bytes differ" >&2
  exit 1
fi
"$grelm" eject "$letter" >/dev/null
cleanup
trap - EXIT

# --- The music player: CPU use while it plays at real pace (no peer; one core).
player="-"
if [ -z "$only" ] || [[ "player" =~ $only ]]; then
  player="$(GRELM_BENCH_SKIP_BUILD=1 GRELM_BUILD_DIR="$build" "$top/bench/player_bench.sh" 2>&1 |
    sed -n 's/^CPU use while playing, one core: \([0-9.]*\) %.*/\1/p' || true)"
fi

# --- Reading drives against the kernel's squashfs: readers of one drive and of four, walks.
reads_rows="$(mktemp)"
GRELM_BIN="$grelm" GRELM_BENCH_ROWS_TO="$reads_rows" "$top/bench/drive_reads.sh"
mapfile -t -O "${#rows[@]}" rows <"$reads_rows"
rm -f "$reads_rows"

# --- The host's memory after its drives were read and ejected (no peer).
memory="-"
if [ -z "$only" ] || [[ "host memory" =~ $only ]]; then
  memory_line="$(mktemp)"
  GRELM_BIN="$grelm" GRELM_BENCH_ROWS_TO="$memory_line" "$top/bench/host_memory.sh"
  memory="$(cat "$memory_line")"
  rm -f "$memory_line"
fi

echo
echo "$cores cores ($(taskset -pc $$ | sed 's/.*: //')); medians of $runs paired runs; cores = CPU time / wall time"
print_rows
printf '%-40s %8s%%\n' "player CPU use while playing, 1 core" "${player:-?}"
echo "$memory"
