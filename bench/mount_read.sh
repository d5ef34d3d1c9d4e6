#!/usr/bin/env bash
# Sequential reads of a 1 GiB file through a virtual drive's mount, against cat of the same bytes
# from a plain file and against a minimal FUSE passthrough of that file: first read (cold for the
# mount) and second read (from the kernel's page cache), for an uncompressed and a compressed
# image, and 8 readers at once. Prints seconds and ratios.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${GRELM_BUILD_DIR:-$top/build}"
work="${GRELM_BENCH_DIR:-$build/bench/mount}"
grelm="$build/bin/grelm"
host="$build/bin/grelm-ios"
passthrough="$build/bin/fuse_passthrough"
mkdir -p "$work/src"
cd "$work"

if [ ! -f src/big.bin ]; then
  echo "making a 1 GiB file of mixed content"
  # Libraries, text and zero runs: compressible, but not trivially. The readers stop early, so
  # the pipes end with SIGPIPE on purpose.
  (
    set +o pipefail
    for _ in $(seq 1 64); do
      find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -print0 | xargs -0 cat |
        head -c 8M
      head -c 4M /dev/zero
      find /usr/share/doc -type f -print0 | xargs -0 cat | head -c 4M
    done | head -c 1G > src/big.bin
  )
  truncate -s 1G src/big.bin
fi
[ -f big.iso ] || xorriso -as mkisofs -R -J -o big.iso src 2>/dev/null
[ -f plain.gmd ] || "$grelm" pack big.iso plain.gmd
[ -f packed.gmd ] || "$grelm" pack --compress big.iso packed.gmd

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
drop_cache_of() { dd if="$1" iflag=nocache count=0 status=none 2>/dev/null || true; sync; echo 1 > /proc/sys/vm/drop_caches 2>/dev/null || true; }
ratio() { echo "scale=2; $1 / $2" | bc; }
# Eight readers, each reading its own eighth of the file.
read_in_parallel() {
  local readers=() r
  for r in $(seq 0 7); do
    dd if="$1" of=/dev/null bs=1M skip=$((r * 128)) count=128 status=none &
    readers+=($!)
  done
  wait "${readers[@]}"
}

export GRELM_SYSROOT="$work/root" GRELM_SHELL=off
rm -rf "$GRELM_SYSROOT"
"$grelm" install >/dev/null
"$host" 2> host.log &
host_pid=$!
trap 'kill $host_pid 2>/dev/null; wait $host_pid 2>/dev/null; fusermount3 -u "$work/pt" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break; sleep 0.1; done
letter="$(ls "$GRELM_SYSROOT/drives" | head -n 1)"
mount="$GRELM_SYSROOT/drives/$letter"

cat src/big.bin > /dev/null
cat_time=$(seconds cat src/big.bin)
mkdir -p pt
"$passthrough" "$work/src" "$work/pt"
drop_cache_of pt/big.bin
pt_first=$(seconds cat pt/big.bin)
pt_second=$(seconds cat pt/big.bin)
fusermount3 -u "$work/pt"

printf '%-26s %8s\n' "cat of the plain file" "$cat_time s"
printf '%-26s %8s\n' "passthrough, first read" "$pt_first s"
printf '%-26s %8s\n' "passthrough, second read" "$pt_second s"
for image in plain packed; do
  "$grelm" insert "$letter" "$image.gmd" >/dev/null
  for _ in $(seq 50); do [ -f "$mount/big.bin" ] && break; sleep 0.1; done
  cat "$image.gmd" > /dev/null
  first=$(seconds cat "$mount/big.bin")
  second=$(seconds cat "$mount/big.bin")
  cmp -s "$mount/big.bin" src/big.bin || { echo "mount bytes differ" >&2; exit 1; }
  "$grelm" eject "$letter" >/dev/null
  "$grelm" insert "$letter" "$image.gmd" >/dev/null
  for _ in $(seq 50); do [ -f "$mount/big.bin" ] && break; sleep 0.1; done
  parallel_cold=$(seconds read_in_parallel "$mount/big.bin")
  parallel_warm=$(seconds read_in_parallel "$mount/big.bin")
  "$grelm" eject "$letter" >/dev/null
  printf '%-8s first %6.2f s (%s x passthrough)  second %6.2f s (%s x cat)\n' \
    "$image" "$first" "$(ratio "$first" "$pt_first")" "$second" "$(ratio "$second" "$cat_time")"
  printf '%-8s 8 readers of 128 MiB each: cold %6.2f s (%s x one reader), warm %6.2f s\n' \
    "$image" "$parallel_cold" "$(ratio "$parallel_cold" "$first")" "$parallel_warm"
done
