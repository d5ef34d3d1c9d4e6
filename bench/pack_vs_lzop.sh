#!/usr/bin/env bash
# Times grelm pack --compress against lzop -3 (LZO1X-1, as the writer), and grelm unpack against
# lzop -d, on one 1 GiB input of mixed compressibility. Each timing is the best of
# $GRELM_BENCH_RUNS runs (default 3), pinned to one CPU, with the input warm in the page cache and
# every output on one filesystem.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${GRELM_BUILD_DIR:-$top/build}"
work="${GRELM_BENCH_DIR:-$build/bench}"
runs="${GRELM_BENCH_RUNS:-3}"
mib=$((1024 * 1024))
input_mib=1024
pool_mib=64

"$top/scripts/build.sh" >/dev/null
grelm="$build/bin/grelm"
command -v lzop >/dev/null || { echo "pack_vs_lzop.sh: lzop is not installed" >&2; exit 1; }
mkdir -p "$work"
cd "$work"

# $pool_mib MiB of the files under a folder, in sorted path order, repeated when they run out.
make_pool() {
  local folder=$1 pool=$2
  : >"$pool"
  local list
  list="$(find "$folder" -xdev -type f -size +0 -readable 2>/dev/null | LC_ALL=C sort)"
  while [ "$(stat -c %s "$pool")" -lt $((pool_mib * mib)) ]; do
    local missing=$((pool_mib * mib - $(stat -c %s "$pool")))
    printf '%s\n' "$list" | xargs -d '\n' cat -- 2>/dev/null | head -c "$missing" >>"$pool" || true
  done
}

# 1 MiB pieces in a fixed cycle of eight: four of /usr/share (text, documents, already
# compressed files), three of /usr/lib (programs and libraries) and one of zeros.
make_input() {
  echo "Making the 1 GiB input from /usr/share, /usr/lib and zeros"
  make_pool /usr/share share.pool
  make_pool /usr/lib lib.pool
  for ((i = 0; i < input_mib; i++)); do
    local skip=$(((i * 7) % pool_mib))
    case $((i % 8)) in
      0 | 2 | 4 | 7) dd if=share.pool bs=$mib skip=$skip count=1 status=none ;;
      1 | 3 | 5) dd if=lib.pool bs=$mib skip=$skip count=1 status=none ;;
      6) head -c $mib /dev/zero ;;
    esac
  done >input.iso
  rm -f share.pool lib.pool
}

[ "$(stat -c %s input.iso 2>/dev/null || echo 0)" -eq $((input_mib * mib)) ] || make_input

# shellcheck source=best_seconds.sh
. "$top/bench/best_seconds.sh"

echo "Input: $work/input.iso, $(stat -c %s input.iso) bytes, md5 $(md5sum <input.iso | cut -c1-32)"
echo "Best of $runs runs each; $(stamp_rows)"
pack_s=$(best_seconds input.iso input.gmd "$grelm" pack --compress input.iso input.gmd)
lzop_s=$(best_seconds input.iso input.iso.lzo lzop -3 -f -o input.iso.lzo input.iso)
unpack_s=$(best_seconds input.gmd unpacked.grelm "$grelm" unpack input.gmd unpacked.grelm)
lzop_d_s=$(best_seconds input.iso.lzo unpacked.lzop lzop -d -f -o unpacked.lzop input.iso.lzo)
cmp input.iso unpacked.grelm
cmp input.iso unpacked.lzop
rm -f unpacked.grelm unpacked.lzop

gmd_bytes=$(stat -c %s input.gmd)
lzo_bytes=$(stat -c %s input.iso.lzo)
awk -v ps="$pack_s" -v ls="$lzop_s" -v us="$unpack_s" -v ds="$lzop_d_s" \
  -v gb="$gmd_bytes" -v lb="$lzo_bytes" -v ib=$((input_mib * mib)) 'BEGIN {
  printf "\n%-12s %12s %12s %12s\n", "", "grelm", "lzop", "grelm/lzop"
  printf "%-12s %11.3fs %11.3fs %12.2f\n", "compress", ps, ls, ps / ls
  printf "%-12s %11.3fs %11.3fs %12.2f\n", "decompress", us, ds, us / ds
  printf "%-12s %12d %12d %12.3f\n", "output bytes", gb, lb, gb / lb
  printf "%-12s %11.1f%% %11.1f%%\n", "of input", 100 * gb / ib, 100 * lb / ib
}'
stamp_rows
