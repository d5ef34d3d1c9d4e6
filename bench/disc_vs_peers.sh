#!/usr/bin/env bash
# Times mirroring and ripping of emulated discs against their peers on the same files, in one
# run: an uncompressed data mirror against dd, the same data disc as a CHD image (chdman's
# default codecs) against it as a CUE/BIN disc, compressed data and audio mirrors against lzop -3,
# and ripping the audio disc's three tracks against lame on the same frames with the ripper's settings (128 kbit/s CBR,
# joint stereo, quality 2, no reservoir, no VBR header). Each timing is the best of
# $GRELM_BENCH_RUNS runs (default 3), pinned to one CPU, with the input warm in the page cache.
set -euo pipefail
shopt -s inherit_errexit
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${GRELM_BUILD_DIR:-$top/build}"
work="${GRELM_BENCH_DIR:-$build/bench}/discs"
runs="${GRELM_BENCH_RUNS:-3}"
audio_seconds="${GRELM_BENCH_AUDIO_SECONDS:-300}"
data_mib="${GRELM_BENCH_DATA_MIB:-256}"

"$top/scripts/build.sh" >/dev/null
grelm="$build/bin/grelm"
for tool in sox xorriso lzop lame chdman; do
  command -v "$tool" >/dev/null || { echo "disc_vs_peers.sh: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$work"
cd "$work"
export GRELM_SYSROOT="$work/sysroot" GRELM_PLATFORM=nt

# shellcheck source=bench_data.sh
. "$top/bench/bench_data.sh"
# The audio disc: three tracks of a tone mix with noise, whole frames.
[ -f audio.cue ] || make_audio_disc "$audio_seconds"
# The data disc: an ISO 9660 file system holding files of /usr/share and /usr/lib.
if [ ! -f data.bin ]; then
  mkdir -p tree
  find /usr/share /usr/lib -xdev -type f -size +0 -readable 2>/dev/null | LC_ALL=C sort |
    xargs -d '\n' cat -- 2>/dev/null | head -c $((data_mib * 1024 * 1024)) >tree/content || true
  xorriso -as mkisofs -quiet -R -J -o data.bin tree 2>/dev/null
  rm -rf tree
  printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' >data.cue
fi
if [ ! -f data.chd ]; then
  chdman createcd -i data.cue -o data.chd >chdman.log 2>&1 || { tail -n 3 chdman.log >&2; exit 1; }
fi
"$grelm" attach E audio.cue >/dev/null
"$grelm" attach F data.cue >/dev/null
"$grelm" attach G data.chd >/dev/null

# shellcheck source=best_seconds.sh
. "$top/bench/best_seconds.sh"

echo "Audio disc: $(($(stat -c %s audio.bin) / 2352)) frames; data disc: $(($(stat -c %s data.bin) / 2048)) sectors"
echo "Best of $runs runs each; $(stamp_rows)"
mirror_data=$(best_seconds data.bin data.gmd "$grelm" mirror F data.gmd)
dd_data=$(best_seconds data.bin data.copy dd if=data.bin of=data.copy bs=64k status=none)
mirror_chd=$(best_seconds data.chd chd.gmd "$grelm" mirror G chd.gmd)
mirror_data_z=$(best_seconds data.bin dataz.gmd "$grelm" mirror F dataz.gmd --compress)
lzop_data=$(best_seconds data.bin data.lzo lzop -3 -f -o data.lzo data.bin)
mirror_audio_z=$(best_seconds audio.bin audioz.gmd "$grelm" mirror E audioz.gmd --compress)
lzop_audio=$(best_seconds audio.bin audio.lzo lzop -3 -f -o audio.lzo audio.bin)
mkdir -p mp3
rip=$(best_seconds audio.bin mp3/1.mp3 "$grelm" rip E mp3 --bitrate 128 --mode joint)
# lame encodes the same frames as one file: the same work as the three tracks.
lame_s=$(best_seconds audio.bin lame.mp3 lame --quiet -r -s 44.1 --bitwidth 16 --signed \
  --little-endian -m j -b 128 --cbr -q 2 -t --nores audio.bin lame.mp3)
"$grelm" unpack data.gmd data.out >/dev/null && cmp data.bin data.out && rm -f data.out
"$grelm" unpack chd.gmd data.out >/dev/null && cmp data.bin data.out && rm -f data.out

awk -v md="$mirror_data" -v dd="$dd_data" -v mc="$mirror_chd" -v mz="$mirror_data_z" -v lz="$lzop_data" \
  -v ma="$mirror_audio_z" -v la="$lzop_audio" -v r="$rip" -v l="$lame_s" 'BEGIN {
  printf "\n%-22s %10s %10s %8s\n", "", "grelm", "peer", "ratio"
  printf "%-22s %9.3fs %9.3fs %8.2f\n", "mirror data / dd", md, dd, md / dd
  printf "%-22s %9.3fs %9.3fs %8.2f\n", "mirror CHD / CUE/BIN", mc, md, mc / md
  printf "%-22s %9.3fs %9.3fs %8.2f\n", "mirror data -z / lzop", mz, lz, mz / lz
  printf "%-22s %9.3fs %9.3fs %8.2f\n", "mirror audio -z / lzop", ma, la, ma / la
  printf "%-22s %9.3fs %9.3fs %8.2f\n", "rip / lame", r, l, r / l
}'
stamp_rows
