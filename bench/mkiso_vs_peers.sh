#!/usr/bin/env bash
# Times grelm mkiso (with and without --compress) against xorriso -as mkisofs -R -J and
# genisoimage -R -J on one folder of about 1.5 GB: one large file and 20,000 small files in
# nested folders. Reports the best wall time of $GRELM_BENCH_RUNS runs (default 3), the ratio to
# xorriso and the peak memory of each, from /usr/bin/time -v.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench_data.sh
. "$top/bench/bench_data.sh"
bench_setup mkiso_vs_peers.sh 3 xorriso genisoimage /usr/bin/time perl isoinfo
echo "Folder: $(du -sb "$tree" | cut -f1) bytes in $(find "$tree" -type f | wc -l) files"

# Runs one command $runs times with the folder warm in the page cache; prints the best wall time
# in seconds and the largest peak memory in KiB.
measure() {
  local output=$1
  shift
  local best="" peak=0
  for ((r = 0; r < runs; r++)); do
    rm -f "$output"
    tar -cf - -C "$tree" . | cat >/dev/null
    /usr/bin/time -v -o time.log "$@" >run.log 2>&1 || { cat run.log >&2; exit 1; }
    local wall rss
    wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' time.log)"
    rss="$(awk -F': ' '/Maximum resident set size/ {print $2}' time.log)"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$wall; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $peak $(stat -c %s "$output")"
}

declare -A wall peak size
run() {
  local name=$1
  shift
  read -r wall[$name] peak[$name] size[$name] < <(measure "$@")
}
run xorriso out.iso xorriso -as mkisofs -R -J -o out.iso "$tree"
run genisoimage out.iso genisoimage -quiet -R -J -o out.iso "$tree"
run grelm out.gmd "$grelm" mkiso "$tree" out.gmd
run grelm-compress out.gmd "$grelm" mkiso --compress "$tree" out.gmd
"$grelm" unpack out.gmd out.iso >/dev/null
isoinfo -d -i out.iso | grep -q "Rock Ridge" || { echo "the grelm image is unreadable" >&2; exit 1; }
rm -f out.iso out.gmd

printf '%-16s %9s %8s %14s %12s\n' command seconds "/xorriso" "output bytes" "peak KiB"
for name in xorriso genisoimage grelm grelm-compress; do
  printf '%-16s %9.2f %8.2f %14d %12d\n' "$name" "${wall[$name]}" \
    "$(awk -v a="${wall[$name]}" -v b="${wall[xorriso]}" 'BEGIN {print a / b}')" \
    "${size[$name]}" "${peak[$name]}"
done
