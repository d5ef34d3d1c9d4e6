#!/usr/bin/env bash
# End to end for the job dialogs on a fresh system root: discs attached from CUE/BIN sheets (an
# audio disc of sox tones, a data disc made by xorriso, and a long data and a long audio disc),
# the I/O supervisor host running with three virtual drives, the desktop program's scenario on
# Qt's offscreen platform; then each image's drive mount is compared with its source, and the
# ripped tracks' playlist is played through by mpg123.
# Usage: jobs_e2e_test.sh BUILD_DIR   (GRELM_PLATFORM=9x or nt)
set -euo pipefail
build="$(cd "$1" && pwd)"
export QT_QPA_PLATFORM=offscreen
# shellcheck source=../e2e/host_fixture.sh
. "$(dirname "$0")/../e2e/host_fixture.sh"
cd "$work"

# raw FILE FRAMES SYNTH...: FRAMES whole CD frames of sox's synthesised sound.
raw() {
  sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw "$1" synth "${@:3}"
  truncate -s $(($2 * 2352)) "$1"
}
raw t1.raw 150 2 sine 440
raw t2.raw 113 2 sine 300-900
raw t3.raw 90 2 pinknoise
cat t1.raw t2.raw t3.raw > audio.bin
cat > audio.cue <<CUE
FILE "audio.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 01 00:02:00
  TRACK 03 AUDIO
    INDEX 01 00:03:38
CUE
mkdir -p tree/sub folder/deeper
seq 1 20000 > tree/numbers.txt
head -c 300000 /dev/urandom > tree/sub/random.bin
xorriso -as mkisofs -quiet -R -J -V TREE_DISC -o data.bin tree 2> /dev/null
printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > data.cue
echo "made from a folder" > folder/readme.txt
head -c 70000 /dev/urandom > "folder/deeper/odd size.bin"
# Long discs, sparse: 400,000 data sectors, and a first audio track of 60,000 frames.
truncate -s $((400000 * 2048)) long.bin
printf 'FILE "long.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > long.cue
truncate -s $((60080 * 2352)) longaudio.bin
cat > longaudio.cue <<CUE
FILE "longaudio.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 01 13:20:00
  TRACK 03 AUDIO
    INDEX 01 13:20:40
CUE

# The discs take their letters first; the host's virtual drives take the next free ones.
"$grelm" attach E audio.cue > /dev/null
"$grelm" attach F data.cue > /dev/null
"$grelm" attach G long.cue > /dev/null
"$grelm" attach H longaudio.cue > /dev/null
start_host 3
for _ in $(seq 50); do [ -f "$GRELM_SYSROOT/drives/F/numbers.txt" ] && break; sleep 0.1; done
mkdir -p out/mp3 out/long-mp3

GRELM_E2E_OUT="$work/out" GRELM_E2E_FOLDER="$work/folder" "$build/bin/grelmdesk_jobs_e2e" ||
  fail "the job dialogs' scenario failed"

mapfile -t drives < <(ls "$GRELM_SYSROOT/drives" | grep -v '^[EFGH]$')
[ "${#drives[@]}" -eq 3 ] || fail "expected 3 virtual drives, found ${drives[*]:-none}"
mount() { echo "$GRELM_SYSROOT/drives/$1"; }
# The audio image: one WAV file per track, holding that track's frames.
for t in 1 2 3; do
  tail -c +45 "$(mount "${drives[0]}")/Track0$t.wav" | cmp - "t$t.raw" ||
    fail "track $t of the mirrored audio disc differs from its BIN"
done
diff -r tree "$(mount "${drives[1]}")" || fail "the mirrored data disc differs from its files"
diff -r folder "$(mount "${drives[2]}")" || fail "the folder image differs from the folder"

# The playlist: CR LF lines, and mpg123 plays all three tracks to their ends.
[ "$(wc -l < out/mp3/Winamp.m3u)" -eq 7 ] || fail "playlist: $(cat out/mp3/Winamp.m3u)"
[ "$(head -c 9 out/mp3/Winamp.m3u | od -An -c | tr -d ' ')" = '#EXTM3U\r\n' ] ||
  fail "the playlist's lines do not end in CR LF"
tr -d '\r' < out/mp3/Winamp.m3u > plain.m3u
grep -qx "#EXTINF:2,Unknown - Track 1" plain.m3u || fail "playlist entry of track 1"
grep -qx "$work/out/mp3/3.mp3" plain.m3u || fail "playlist path of track 3"
mpg123 -q -s --list out/mp3/Winamp.m3u > decoded.raw 2> mpg123.log || fail "mpg123: $(cat mpg123.log)"
samples=$(($(stat -c %s decoded.raw) / 4))
want=$(((150 + 113 + 90) * 588))
[ "$samples" -ge "$want" ] && [ "$samples" -le $((want + 3 * 3 * 1152)) ] ||
  fail "the playlist plays $samples samples, the tracks hold $want"
kill -0 "$host_pid" 2>/dev/null || fail "the host died"
echo "PASS"
