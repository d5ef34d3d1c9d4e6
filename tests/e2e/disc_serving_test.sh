#!/usr/bin/env bash
# End to end: the disc files people keep go into a virtual drive as they are, read in place. An
# ISO 9660 image by genisoimage and one by xorriso, a raw image of 2,352-byte sectors around one,
# CUE sheets over a genisoimage data track (2,048 and 2,352-byte sectors) and over sox's audio
# (several FILE lines, INDEX 00 and PREGAP gaps, a mixed-mode disc), TOC files written as cdrdao
# documents them and the CHD images chdman makes of a data and an audio sheet. Each data disc's folder must equal the source tree, each audio track's
# WAV file hold the source's frames of that track, the table of contents of an audio sheet agree
# with cd-info's, a disc be inserted again when the host starts again, or be refused with its
# reason when a file it names is gone; a file of no format is told the formats accepted.
# Usage: disc_serving_test.sh BUILD_DIR   (GRELM_PLATFORM=nt or 9x)
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"
cd "$work"

# shellcheck source=../tools/disc_file_helpers.sh
. "$(dirname "$0")/../tools/disc_file_helpers.sh"
# frames FILE FIRST COUNT: COUNT frames of FILE from frame FIRST on.
frames() { tail -c +$(($2 * 2352 + 1)) "$1" | head -c $(($3 * 2352)); }
# wav_is TRACK FILE FIRST COUNT: the drive's TrackNN.wav holds those frames after its header.
wav_is() {
  local wav="$mount/Track$1.wav"
  [ -f "$wav" ] || fail "$wav is not shown: $(ls "$mount")"
  [ "$(head -c 4 "$wav")" = "RIFF" ] || fail "$wav has no RIFF header"
  tail -c +45 "$wav" | cmp - <(frames "$2" "$3" "$4") || fail "$wav holds other frames"
}
# insert FILE: FILE into the drive, which must say so.
insert() {
  "$grelm" insert "$letter" "$1" > insert.txt 2>&1 || fail "insert of $1: $(cat insert.txt)"
}
same_tree() {
  insert "$1"
  diff -r tree "$mount" || fail "the folder of $1 differs from the tree"
}

mkdir -p tree/sub
seq 1 30000 > tree/numbers.txt
head -c 300000 /dev/urandom > tree/sub/random.bin
printf 'odd\n' > "tree/sub/with space.txt"
genisoimage -quiet -R -J -o data.iso tree
xorriso -as mkisofs -quiet -R -J -o xorriso.iso tree 2> /dev/null
sectors=$(($(stat -c %s data.iso) / 2048))
# Raw sectors: the sync pattern and a mode 1 header around each of the ISO's.
for ((i = 0; i < sectors; i++)); do
  printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x02\x00\x01'
  dd if=data.iso bs=2048 skip=$i count=1 status=none
  head -c 288 /dev/zero
done > raw.img
cat > data.cue << CUE
FILE "data.iso" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
CUE
cat > raw.cue << CUE
FILE "raw.img" BINARY
  TRACK 01 MODE1/2352
    INDEX 01 00:00:00
CUE
cat > data.toc << TOC
CD_ROM
TRACK MODE1
DATAFILE "data.iso"
TOC

raw t1.raw 225 3 sine 440
raw t2.raw 188 3 sine 300-900
raw t3.raw 100 2 pinknoise
cat t1.raw t2.raw t3.raw > one.bin
# Three files: track 2's pregap in its file (INDEX 00), track 3's silence in none (PREGAP).
cat > audio.cue << CUE
TITLE "Test Tones"
FILE "t1.raw" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
FILE "t2.raw" BINARY
  TRACK 02 AUDIO
    INDEX 00 00:00:00
    INDEX 01 00:00:40
FILE "t3.raw" BINARY
  TRACK 03 AUDIO
    PREGAP 00:01:00
    INDEX 01 00:00:00
CUE
{ cat t1.raw t2.raw; head -c $((75 * 2352)) /dev/zero; cat t3.raw; } > audio.frames
cat > one.cue << CUE
FILE "one.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 00 00:03:00
    INDEX 01 00:03:40
  TRACK 03 AUDIO
    INDEX 01 00:05:38
CUE
cat > mixed.cue << CUE
FILE "data.iso" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
FILE "one.bin" BINARY
  TRACK 02 AUDIO
    INDEX 00 00:00:00
    INDEX 01 00:02:00
  TRACK 03 AUDIO
    INDEX 01 00:05:00
CUE
# As cdrdao's manual writes them: a silent pregap, a track's start inside its data.
cat > disc.toc << TOC
CD_DA
// Three tracks of three files.
TRACK AUDIO
NO COPY
FILE "t1.raw" 0 00:03:00
TRACK AUDIO
PREGAP 00:01:00
FILE "t2.raw" 0
TRACK AUDIO
CD_TEXT { LANGUAGE 0 { TITLE "Noise" } }
FILE "t3.raw" 0 00:00:40
START
FILE "t3.raw" 00:00:40
TOC
{ cat t1.raw; head -c $((75 * 2352)) /dev/zero; cat t2.raw t3.raw; } > toc.frames

# chd SHEET: chdman's CHD image of SHEET, beside it.
chd() {
  chdman createcd -i "$1" -o "${1%.*}.chd" > chdman.log 2>&1 ||
    fail "chdman createcd of $1: $(tail -n 2 chdman.log)"
}
chd data.cue
chd audio.cue

start_host 1
letter=$(ls "$GRELM_SYSROOT/drives")
mount="$GRELM_SYSROOT/drives/$letter"

for disc in data.iso xorriso.iso raw.img data.cue raw.cue data.toc data.chd; do
  same_tree "$disc"
  "$grelm" drives | grep -q "^$letter: *virtual *$work/$disc " || fail "drives: $("$grelm" drives)"
done
"$grelm" eject "$letter" > /dev/null
[ -z "$(ls -A "$mount")" ] || fail "the drive is not empty after eject"

# Each track's file runs from its start to the next track's: a pregap is the track's before it.
insert audio.cue
[ "$(ls "$mount")" = "$(printf 'Track01.wav\nTrack02.wav\nTrack03.wav')" ] ||
  fail "audio.cue shows: $(ls "$mount")"
wav_is 01 audio.frames 0 265
wav_is 02 audio.frames 265 223
wav_is 03 audio.frames 488 100
[ "$(stat -c %Y "$mount/Track01.wav")" -eq "$(stat -c %Y audio.cue)" ] ||
  fail "the tracks are not dated as the sheet"
insert audio.chd
wav_is 01 audio.frames 0 265
wav_is 02 audio.frames 265 223
wav_is 03 audio.frames 488 100
insert disc.toc
wav_is 01 toc.frames 0 300
wav_is 02 toc.frames 300 228
wav_is 03 toc.frames 528 60
# A mixed-mode disc shows its audio tracks, as the audio image it packs into does.
insert mixed.cue
[ "$(ls "$mount")" = "$(printf 'Track02.wav\nTrack03.wav')" ] || fail "mixed.cue shows: $(ls "$mount")"
wav_is 02 one.bin 150 225
wav_is 03 one.bin 375 138

# The table of contents the drive gives is the one cd-info reads from the sheet.
insert one.cue
wav_is 01 one.bin 0 265
ours=$("$grelm" toc "$letter" | awk 'NR > 2 { print $1, $3, $4 }')
theirs=$(cd-info --no-device-info --no-cddb --cue-file one.cue 2> /dev/null |
  awk '/^ *[0-9]+: [0-9:]+ +[0-9]+ +(audio|data)/ { sub(":", "", $1); print $1, $3 + 0 }
       /leadout/ { print "end", $3 + 0 }' |
  awk '$1 == "end" { if (n) print prev, $2 - start; exit }
       { if (n) print prev, $2 - start; prev = $1 " " $2; start = $2; n++ }')
[ -n "$theirs" ] && [ "$ours" = "$theirs" ] || fail "toc of one.cue: ours
$ours
cd-info's
$theirs"

# Files of no format, and sheets whose files are missing, are refused with the reason.
head -c 3000 /dev/urandom > junk.bin
"$grelm" insert "$letter" junk.bin > /dev/null 2> err.txt && fail "junk.bin was inserted"
grep -q "junk.bin is none of the formats accepted: a Grelm CD image (.gmd), an ISO 9660" err.txt ||
  fail "insert of junk.bin said: $(cat err.txt)"
cp data.iso big.iso
truncate -s $((4 * 1024 * 1024 * 1024 + 2048)) big.iso
"$grelm" insert "$letter" big.iso > /dev/null 2> err.txt && fail "big.iso was inserted"
grep -q "big.iso is larger than the 4 GiB a virtual drive reads of a file; it was not inserted" \
  err.txt || fail "insert of big.iso said: $(cat err.txt)"
sed 's/t2.raw/gone.raw/' audio.cue > gone.cue
"$grelm" insert "$letter" gone.cue > /dev/null 2> err.txt && fail "gone.cue was inserted"
grep -q "cannot read $work/gone.raw: No such file or directory" err.txt ||
  fail "insert of gone.cue said: $(cat err.txt)"

# A disc goes in again when the host starts again; one whose file went is refused, and why.
insert audio.cue
stop_host
rerun_host || fail "the host did not start again"
wav_is 02 audio.frames 265 223
stop_host
mv t3.raw t3.away
rerun_host || fail "the host did not start a third time"
reason="the disc cannot be read: cannot read $work/t3.raw: No such file or directory"
grep -q "did not insert $work/audio.cue into $letter: again: $reason" host.log ||
  fail "the log does not say why: $(cat host.log)"
"$grelm" drives | grep -q "^$letter: $work/audio.cue was not inserted again: $reason" ||
  fail "grelm drives does not say why: $("$grelm" drives)"
[ -z "$(ls -A "$mount")" ] || fail "a disc missing a file shows: $(ls "$mount")"
echo "PASS"
