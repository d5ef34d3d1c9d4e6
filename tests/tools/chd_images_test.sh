#!/usr/bin/env bash
# End to end over CHD CD images made by chdman createcd (mame-tools) from CUE sheets over a
# genisoimage data track and sox's audio: a data disc, mixed discs (the data track cooked and
# raw, audio after it with a silent pregap and one kept in its file) and an audio disc, in each of
# chdman's CD codecs and uncompressed. grelm info must lay them out as their sheets, grelm check
# read every sector, grelm attach take them, and grelm pack then unpack give back the sources'
# frames; a damaged hunk is named by number and frames, and a cut file, an unknown codec and a
# parent file are refused by name.
# Usage: chd_images_test.sh BUILD_DIR
# shellcheck source=disc_fixture.sh
. "$(dirname "$0")/disc_fixture.sh" "$1"
# shellcheck source=disc_file_helpers.sh
. "$(dirname "$0")/disc_file_helpers.sh"
export GRELM_PLATFORM=nt

# make_chd CHD SHEET [CODECS]: chdman's image of SHEET, in CODECS or its default ones.
make_chd() {
  chdman createcd -i "$2" -o "$1" ${3:+-c "$3"} > chdman.log 2>&1 ||
    fail "chdman createcd of $2: $(tail -n 2 chdman.log)"
}
# hunks CHD NAME: how many hunks chdman info says CHD keeps as NAME ("CD FLAC", "Copy from self").
hunks() {
  chdman info -v -i "$1" | awk -v name="$2" '
    /^ +[0-9]+ +[0-9.]+%/ { n = $1; sub(/^ +[0-9]+ +[0-9.]+% +/, ""); sub(/ +$/, "");
                            if ($0 == name) found = n }
    END { print found + 0 }'
}
same_layout() {
  [ "$(tracks "$1")" = "$(tracks "$2")" ] || fail "tracks of $1: ours
$(tracks "$1")
those of $2
$(tracks "$2")"
}
# flip FILE OFFSET MASK: FILE with the byte at OFFSET exclusive-ored with MASK.
flip() {
  local byte
  byte=$(od -A n -t u1 -j "$2" -N 1 "$1" | tr -d ' ')
  printf "\\$(printf %03o $((byte ^ $3)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# be_number FILE OFFSET BYTES: the big-endian number of BYTES bytes at OFFSET of FILE.
be_number() {
  echo $((16#$(od -A n -t x1 -j "$2" -N "$3" "$1" | tr -d ' \n')))
}

mkdir tree
seq 1 20000 > tree/numbers.txt
head -c 150000 /dev/urandom > tree/random.bin
genisoimage -quiet -R -J -o data.iso tree
sectors=$(($(stat -c %s data.iso) / 2048))
raw t1.raw 150 3 sine 440
raw t2.raw 120 3 sine 300-900
raw t3.raw 90 2 pinknoise

# A data disc: the ISO through a sheet.
cat > data.cue << CUE
FILE "data.iso" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
CUE
make_chd data.chd data.cue
"$grelm" info data.chd > info.txt || fail "info of data.chd: $(cat info.txt)"
grep -qx "Format:      CHD image" info.txt || fail "info of data.chd: $(cat info.txt)"
grep -q "^File:        data.chd, $(stat -c %s data.chd) bytes$" info.txt ||
  fail "info of data.chd: $(cat info.txt)"
[ "$(tracks data.chd)" = "1 0 0 $sectors" ] || fail "data.chd tracks: $(tracks data.chd)"
"$grelm" check data.chd > check.txt || fail "check of data.chd: $(cat check.txt)"
grep -qx "Sectors:     $sectors, 0 unreadable" check.txt || fail "check: $(cat check.txt)"
round_trip data.chd data.iso
"$grelm" attach E data.chd > attach.txt || fail "attach of data.chd: $(cat attach.txt)"
"$grelm" attach F data.cue > /dev/null
[ "$("$grelm" toc E)" = "$("$grelm" toc F)" ] || fail "toc of data.chd: $("$grelm" toc E)"
"$grelm" detach E > /dev/null
"$grelm" detach F > /dev/null

# Mixed discs: the data track cooked (the ISO) or raw (its sectors made whole, checked against the
# ISO by raw_sector_check), then audio after a silent pregap and with a pregap in its file.
mixed_sheet() {
  cat << CUE
FILE "$1" BINARY
  TRACK 01 $2
    INDEX 01 00:00:00
FILE "t1.raw" BINARY
  TRACK 02 AUDIO
    PREGAP 00:02:00
    INDEX 01 00:00:00
FILE "t2.raw" BINARY
  TRACK 03 AUDIO
    INDEX 00 00:00:00
    INDEX 01 00:00:40
CUE
}
mixed_sheet data.iso MODE1/2048 > mixed.cue
make_chd mixed.chd mixed.cue
same_layout mixed.chd mixed.cue
[ "$(hunks mixed.chd "Copy from self")" -gt 0 ] || fail "mixed.chd repeats no hunk"
"$grelm" pack mixed.chd mixed.gmd > /dev/null || fail "pack of mixed.chd"
"$grelm" unpack mixed.gmd mixed.out > /dev/null || fail "unpack of mixed.gmd"
{ head -c $((150 * 2352)) /dev/zero; cat t1.raw t2.raw; } > audio_tracks.expected
tail -c +$((sectors * 2352 + 1)) mixed.out | cmp - audio_tracks.expected ||
  fail "the audio frames of mixed.chd differ from t1.raw and t2.raw"
head -c $((sectors * 2352)) mixed.out > data.raw
"$build/bin/raw_sector_check" data.raw data.iso > check.txt ||
  fail "the data frames of mixed.chd: $(head -n 5 check.txt)"
# The whole sectors as a raw track: chdman leaves out the sync and parity it can make again.
mixed_sheet data.raw MODE1/2352 > rawmixed.cue
cat data.raw audio_tracks.expected > rawmixed.expected
for codec in "cdzl:CD Deflate" "cdlz:CD LZMA" "cdfl:CD FLAC" "none:Uncompressed"; do
  chd=rawmixed-${codec%%:*}.chd
  make_chd "$chd" rawmixed.cue "${codec%%:*}"
  [ "$(hunks "$chd" "${codec#*:}")" -gt 0 ] || fail "$chd has no hunk of ${codec#*:}"
  same_layout "$chd" rawmixed.cue
  round_trip "$chd" rawmixed.expected
done

# An audio disc of three files, track 2's pregap in its file, track 3's silent.
cat > audio.cue << CUE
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
make_chd audio.chd audio.cue
same_layout audio.chd audio.cue
{ cat t1.raw t2.raw; head -c $((75 * 2352)) /dev/zero; cat t3.raw; } > audio.expected
round_trip audio.chd audio.expected
"$grelm" info audio.chd.gmd | grep -q "^Format:      Audio" || fail "audio.chd.gmd is no audio image"

# Damaged hunks are named. The first byte of a cdzl hunk holds its frames' flags to make sync and
# parity again: set for frame 0 of audio, the hunk decodes to other bytes than its CRC's.
make_chd deflate.chd audio.cue cdzl
map=$(be_number deflate.chd 40 8)
first_hunk=$(be_number deflate.chd $((map + 4)) 6)
cp deflate.chd flags.chd
flip flags.chd "$first_hunk" 1
"$grelm" check flags.chd > /dev/null 2> err.txt && fail "check of flags.chd succeeded"
grep -q "flags.chd: hunk 0 (its frames 0 to 7) fails its CRC" err.txt ||
  fail "check of flags.chd said: $(cat err.txt)"
# A byte in the middle of the hunks: the hunk that no longer decodes.
cp audio.chd middle.chd
flip middle.chd $(($(be_number audio.chd 40 8) / 2)) 255
"$grelm" check middle.chd > /dev/null 2> err.txt && fail "check of middle.chd succeeded"
grep -Eq "middle.chd has [0-9]+ unreadable sectors; sectors [0-9]+ to [0-9]+: middle.chd: hunk [0-9]+ \(its frames [0-9]+ to [0-9]+\) (of codec cd(fl|lz|zl): .* does not decode|fails its CRC)$" \
  err.txt || fail "check of middle.chd said: $(cat err.txt)"

# Files that cannot be read as a whole are refused by name, by every command.
refused() {
  local command
  for command in "info $1" "check $1" "pack $1 $1.gmd" "attach G $1"; do
    # shellcheck disable=SC2086
    "$grelm" $command > /dev/null 2> err.txt && fail "$command succeeded"
    grep -qF "$1: $2" err.txt || fail "$command said: $(cat err.txt)"
  done
}
size=$(stat -c %s audio.chd)
head -c 100 audio.chd > header.chd
refused header.chd "it is shorter than a CHD header"
head -c $((size / 2)) audio.chd > half.chd
refused half.chd "its hunk map lies outside the file"
head -c $((size - 8)) audio.chd > short.chd
refused short.chd "its hunk map is cut short"
cp audio.chd codec.chd
printf 'abcd' | dd of=codec.chd bs=1 seek=20 conv=notrunc status=none
refused codec.chd "it uses the codec 'abcd', which is none of the CD codecs cdzl, cdlz and cdfl"
cp audio.chd parent.chd
printf '\x01' | dd of=parent.chd bs=1 seek=123 conv=notrunc status=none
refused parent.chd \
  "it takes hunks from a parent CHD file (SHA-1 0000000000000000000000000000000000000001)"
echo "CHD images: pass"
