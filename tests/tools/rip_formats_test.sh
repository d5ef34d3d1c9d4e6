#!/usr/bin/env bash
# grelm rip in each format over an emulated disc of three tracks with CD-Text: FLAC files decode
# with flac to the very frames of their tracks, Opus files (opusdec) and MP3 files (mpg123) to
# each track's length within a millisecond and to audio like it, mutagen reads the disc's titles
# from the files of all three formats, and the playlist lists the files made; a rip log is beside
# them all, a CUE sheet beside the FLAC files.
# Usage: rip_formats_test.sh BUILD_DIR   (as Windows NT: the drives reached by pass-through)
# shellcheck source=disc_fixture.sh
. "$(dirname "$0")/disc_fixture.sh" "$1"
export GRELM_PLATFORM=nt
correlate=$build/bin/pcm_correlation

# shellcheck source=disc_file_helpers.sh
. "$(dirname "$0")/disc_file_helpers.sh"
frames=(225 188 100)
raw t1.raw 225 3 sine 440
raw t2.raw 188 3 sine 300-900
raw t3.raw 100 2 pinknoise
cat t1.raw t2.raw t3.raw > audio.bin
cat > audio.cue <<CUE
PERFORMER "The Testers"
TITLE "Test Tones"
FILE "audio.bin" BINARY
  TRACK 01 AUDIO
    TITLE "Sine"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Sweep"
    PERFORMER "Guest"
    INDEX 01 00:03:00
  TRACK 03 AUDIO
    TITLE "Noise"
    INDEX 01 00:05:38
CUE
"$grelm" attach E audio.cue > /dev/null

# near_length RAW FRAMES: the decoded RAW holds the track's FRAMES to a millisecond (44 samples)
# and sounds like the track's own frames.
near_length() {
  read -r likeness samples < <("$correlate" "t$3.raw" "$1")
  want=$(($2 * 588))
  [ "$samples" -ge $((want - 44)) ] && [ "$samples" -le $((want + 44)) ] ||
    fail "$4 decodes to $samples samples, the track has $want"
  awk -v c="$likeness" 'BEGIN { exit !(c > 0.9) }' || fail "$4 correlation $likeness"
}
titles=("Sine" "Sweep" "Noise")
performers=("The Testers" "Guest" "The Testers")
for format in mp3 flac opus; do
  "$grelm" rip E "$format" --format "$format" --tags --playlist > "$format.out" 2> "$format.err" ||
    fail "rip to $format: $(cat "$format.err")"
  # Beside the tracks the playlist, the rip's log and, of lossless files, the CUE sheet.
  sheet=""
  [ "$format" != flac ] || sheet="rip.cue "
  [ "$(LC_ALL=C ls "$format" | tr '\n' ' ')" = "1.$format 2.$format 3.$format Winamp.m3u ${sheet}rip.log " ] ||
    fail "the $format rip made $(ls "$format")"
  for t in 1 2 3; do
    file=$format/$t.$format
    grep -qx "$t.$format" "$format/Winamp.m3u" || fail "the playlist lists no $file: $(cat "$format/Winamp.m3u")"
    grep -qx "#EXTINF:[0-9]*,${performers[t - 1]} - ${titles[t - 1]}" "$format/Winamp.m3u" ||
      fail "the playlist's entry of $file: $(cat "$format/Winamp.m3u")"
    case $format in
      flac)
        flac -d -f -s --force-raw-format --endian=little --sign=signed -o decoded.raw "$file"
        cmp -s decoded.raw "t$t.raw" || fail "$file does not decode to the track's frames"
        ;;
      opus)
        opusdec --quiet --rate 44100 "$file" decoded.raw 2> /dev/null
        near_length decoded.raw "${frames[t - 1]}" "$t" "$file"
        ;;
      mp3)
        mpg123 -q -s "$file" > decoded.raw
        near_length decoded.raw "${frames[t - 1]}" "$t" "$file"
        ;;
    esac
    mutagen-inspect "$file" > tags.txt
    for value in "${titles[t - 1]}" "${performers[t - 1]}" "Test Tones"; do
      grep -q "=$value\$" tags.txt || fail "$file has no tag of \"$value\": $(cat tags.txt)"
    done
    grep -Eq "^(TRCK=$t/3|TRACKNUMBER=$t)\$" tags.txt || fail "$file's track number: $(cat tags.txt)"
  done
done
"$grelm" rip E wav --format wav 2> err.txt && fail "the format wav was taken"
grep -q "\-\-format takes mp3, flac or opus" err.txt || fail "rip --format wav said: $(cat err.txt)"
