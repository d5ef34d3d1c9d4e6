# Sourced by the end-to-end scripts that mirror attached discs at once: the disc commands'
# fixture and two audio discs of random frames, a.bin and a.cue (3 tracks in 1,500 frames) and b.bin and b.cue (4 tracks in 900
# frames; a disc of two tracks would be taken for a video CD).
# Usage: . two_audio_discs.sh BUILD_DIR
# shellcheck source=disc_fixture.sh
. "$(dirname "${BASH_SOURCE[0]}")/disc_fixture.sh" "$1"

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

# attach_discs: attaches each letter of the array `disc` to its disc's sheet; as Windows 9x
# with the driver installed and the host started first, which takes up attached letters
# within half a second.
attach_discs() {
  if [ "${GRELM_PLATFORM:-9x}" != nt ]; then
    "$grelm" install > /dev/null
    "$build/bin/grelm-ios" 2> ios.log &
    ios=$!
  fi
  local letter
  for letter in "${!disc[@]}"; do "$grelm" attach "$letter" "${disc[$letter]}.cue" > /dev/null; done
  for letter in "${!disc[@]}"; do
    for _ in $(seq 100); do "$grelm" toc "$letter" > /dev/null 2>&1 && break; sleep 0.1; done
  done
}
