#!/usr/bin/env bash
# End to end over the disc files people keep, made by independent tools: ISO 9660 and UDF images
# by genisoimage, a raw image of 2,352-byte sectors around one, CUE sheets over sox's audio and a
# genisoimage data track (several FILE lines, INDEX 00 and PREGAP gaps), and a TOC file written
# as cdrdao documents it. grelm info must lay out their tracks as cdrdao's show-toc does, grelm
# toc of an attached sheet must agree with cd-info, grelm check must read them and name a missing
# or short file, and grelm pack then unpack must give back the source's sectors or frames (a
# cooked data track's among audio made whole).
# Usage: disc_formats_test.sh BUILD_DIR
set -euo pipefail
build=$1
grelm=$build/bin/grelm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GRELM_SYSROOT=$work/sysroot GRELM_SHELL=off GRELM_PLATFORM=nt
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=disc_file_helpers.sh
. "$(dirname "$0")/disc_file_helpers.sh"
# cdrdao_tracks DISC: the same from cdrdao's show-toc (which reads TOC files and CUE sheets).
cdrdao_tracks() {
  cdrdao show-toc "$1" 2> /dev/null | tr '()' '  ' | awk '
    /^TRACK/ { if (n) print n, gap, start, end; n = $2; gap = 0 }
    /PREGAP/ { gap = $3 } /START/ { start = $3 } /END/ { end = $3 }
    END { print n, gap, start, end }'
}
same_tracks() {
  [ "$(tracks "$1")" = "$(cdrdao_tracks "$1")" ] || fail "tracks of $1: ours
$(tracks "$1")
cdrdao's
$(cdrdao_tracks "$1")"
}

mkdir tree
seq 1 30000 > tree/numbers.txt
head -c 200000 /dev/urandom > tree/random.bin
genisoimage -quiet -R -J -o data.iso tree
genisoimage -quiet -udf -o both.iso tree

# Plain images: one data track of the whole file, named by its file system.
"$grelm" info data.iso > info.txt || fail "info of data.iso: $(cat info.txt)"
sectors=$(($(stat -c %s data.iso) / 2048))
grep -qx "Format:      ISO 9660 image" info.txt || fail "data.iso: $(cat info.txt)"
[ "$(tracks data.iso)" = "1 0 0 $sectors" ] || fail "data.iso tracks: $(tracks data.iso)"
"$grelm" info both.iso | grep -qx "Format:      ISO 9660 and UDF image" || fail "both.iso"
"$grelm" check data.iso > check.txt || fail "check of data.iso: $(cat check.txt)"
grep -qx "Sectors:     $sectors, 0 unreadable" check.txt || fail "check: $(cat check.txt)"
round_trip data.iso data.iso
round_trip both.iso both.iso

# A raw image: every sector with its sync pattern and a mode 1 header around the ISO's data.
for ((i = 0; i < sectors; i++)); do
  printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x02\x00\x01'
  dd if=data.iso bs=2048 skip=$i count=1 status=none
  head -c 288 /dev/zero
done > raw.img
"$grelm" info raw.img | grep -qx "Format:      raw image of 2,352-byte sectors (ISO 9660)" ||
  fail "raw.img: $("$grelm" info raw.img)"
[ "$(tracks raw.img)" = "1 0 0 $sectors" ] || fail "raw.img tracks: $(tracks raw.img)"
round_trip raw.img data.iso

# An audio sheet of three files: track 2's pregap in its file (INDEX 00), track 3's silence
# that no file holds (PREGAP). Its image holds the files' frames with that silence between.
raw t1.raw 225 3 sine 440
raw t2.raw 188 3 sine 300-900
raw t3.raw 100 2 pinknoise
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
same_tracks audio.cue
"$grelm" check audio.cue > check.txt || fail "check of audio.cue: $(cat check.txt)"
grep -qx "Sectors:     588, 0 unreadable" check.txt || fail "check: $(cat check.txt)"
{ cat t1.raw t2.raw; head -c $((75 * 2352)) /dev/zero; cat t3.raw; } > audio.expected
round_trip audio.cue audio.expected
"$grelm" info audio.cue.gmd | grep -q "^Format:      Audio" || fail "audio.cue.gmd is no audio image"

# The same tracks in one file with the pregap in it: an attached drive's table of contents is
# the one cd-info reads from the sheet.
cat t1.raw t2.raw t3.raw > one.bin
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
same_tracks one.cue
"$grelm" attach E one.cue > /dev/null
# Its help names every format an attached drive plays, not CUE sheets alone.
"$grelm" help attach | tr -s ' \n' ' ' > help.txt
grep -q "DISC: an ISO 9660 or UDF image, a raw image of 2,352-byte sectors, a CUE sheet with its BIN files or a cdrdao TOC file" \
  help.txt || fail "help of attach: $(cat help.txt)"
ours=$("$grelm" toc E | awk 'NR > 2 { print $1, $3, $4 }')
theirs=$(cd-info --no-device-info --no-cddb --cue-file one.cue 2> /dev/null |
  awk '/^ *[0-9]+: [0-9:]+ +[0-9]+ +(audio|data)/ { sub(":", "", $1); print $1, $3 + 0 }
       /leadout/ { print "end", $3 + 0 }' |
  awk '$1 == "end" { if (n) print prev, $2 - start; exit }
       { if (n) print prev, $2 - start; prev = $1 " " $2; start = $2; n++ }')
[ -n "$theirs" ] && [ "$ours" = "$theirs" ] || fail "toc of one.cue: ours
$ours
cd-info's
$theirs"
"$grelm" detach E > /dev/null

# A mixed-mode sheet: the data track of 2,048-byte sectors first, then audio with a pregap.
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
same_tracks mixed.cue
"$grelm" info mixed.cue | grep -q "^      1  MODE1/2048    2048 " || fail "mixed.cue modes"
"$grelm" check mixed.cue > /dev/null || fail "check of mixed.cue"
# Its image holds whole frames: the data track's sectors made whole around the ISO's (sync,
# header, EDC and ECC checked by raw_sector_check), then the BIN's frames.
"$grelm" pack mixed.cue mixed.gmd > /dev/null
"$grelm" unpack mixed.gmd mixed.out > /dev/null
[ "$(stat -c %s mixed.out)" -eq $(((sectors + 513) * 2352)) ] ||
  fail "the image of mixed.cue holds $(stat -c %s mixed.out) bytes"
tail -c +$((sectors * 2352 + 1)) mixed.out | cmp - one.bin ||
  fail "the audio frames of mixed.gmd differ from one.bin"
"$build/bin/raw_sector_check" mixed.out data.iso > check.txt ||
  fail "the data frames of mixed.gmd: $(head -n 5 check.txt)"

# A TOC file as cdrdao's manual writes them: a silent pregap, a track's start inside its data.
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
same_tracks disc.toc
"$grelm" check disc.toc > /dev/null || fail "check of disc.toc"
{ cat t1.raw; head -c $((75 * 2352)) /dev/zero; cat t2.raw t3.raw; } > toc.expected
round_trip disc.toc toc.expected

# A missing file and a short one are named; a file of no format gets the formats accepted.
sed 's/t2.raw/gone.raw/' audio.cue > gone.cue
"$grelm" check gone.cue 2> err.txt && fail "check of gone.cue succeeded"
grep -q "cannot read $work/gone.raw: No such file or directory" err.txt ||
  fail "check of gone.cue said: $(cat err.txt)"
sed 's/FILE "t2.raw" 0/FILE "t2.raw" 0 00:03:00/' disc.toc > short.toc
"$grelm" check short.toc 2> err.txt && fail "check of short.toc succeeded"
grep -q "short.toc:8: t2.raw is shorter than the length given" err.txt ||
  fail "check of short.toc said: $(cat err.txt)"
head -c 3000 /dev/urandom > junk.bin
for command in "info junk.bin" "check junk.bin" "pack junk.bin junk.gmd"; do
  # shellcheck disable=SC2086
  "$grelm" $command > /dev/null 2> err.txt && fail "$command succeeded"
  grep -q "junk.bin is none of the formats accepted: a Grelm CD image (.gmd), an ISO 9660" \
    err.txt || fail "$command said: $(cat err.txt)"
done
echo "disc formats: pass"
