#!/usr/bin/env bash
# Load on the Windows 9x system's ASPI module: two audio discs, each attached at two letters,
# mirrored by four processes at once, twenty rounds; every image must hold its disc's frames.
# Usage: aspi_load_test.sh BUILD_DIR [ROUNDS]   (Windows 9x, the default personality)
set -euo pipefail
build=$1
rounds=${2:-20}
grelm=$build/bin/grelm
work=$(mktemp -d)
ios=""
stop_host() { [ -z "$ios" ] || { kill "$ios"; wait "$ios" || true; ios=""; }; }
trap 'stop_host; rm -rf "$work"' EXIT
export GRELM_SYSROOT=$work/sysroot GRELM_SHELL=off
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Disc a: 3 tracks in 1,500 frames; disc b: 4 tracks in 900 frames (a disc of two tracks would
# be taken for a video CD).
head -c $((1500 * 2352)) /dev/urandom > a.bin
head -c $((900 * 2352)) /dev/urandom > b.bin
# sheet NAME START...: a sheet of audio tracks starting at these frames of NAME.bin.
sheet() {
  echo "FILE \"$1.bin\" BINARY"
  local track=0
  for start in "${@:2}"; do
    track=$((track + 1))
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' "$track" $((start / 4500)) \
      $((start / 75 % 60)) $((start % 75))
  done
}
sheet a 0 750 1100 > a.cue
sheet b 0 300 600 800 > b.cue

"$grelm" install > /dev/null
"$build/bin/grelm-ios" 2> ios.log &
ios=$!
declare -A disc=([E]=a [F]=a [G]=b [H]=b)
for letter in "${!disc[@]}"; do "$grelm" attach "$letter" "${disc[$letter]}.cue" > /dev/null; done
# The host takes up attached letters within half a second.
for letter in "${!disc[@]}"; do
  for _ in $(seq 100); do "$grelm" toc "$letter" > /dev/null 2>&1 && break; sleep 0.1; done
done

start=$(date +%s.%N)
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for letter in "${!disc[@]}"; do
    "$grelm" mirror "$letter" "$letter.gmd" > "$letter.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "round $round: a mirror failed: $(cat ./*.log)"; done
  for letter in "${!disc[@]}"; do
    "$grelm" unpack "$letter.gmd" "$letter.out" > /dev/null
    cmp -s "$letter.out" "${disc[$letter]}.bin" ||
      fail "round $round: the image of $letter: differs from ${disc[$letter]}.bin"
    rm "$letter.gmd" "$letter.out"
  done
done
end=$(date +%s.%N)
frames=$(((1500 + 900) * 2 * rounds))
awk -v s="$start" -v e="$end" -v f="$frames" -v r="$rounds" 'BEGIN {
  printf "aspi load: %d rounds of 4 mirrors, %d frames, %.2f s, %.0f frames/s\n", r, f, e - s, f / (e - s) }'
