#!/usr/bin/env bash
# Secure rips and the rip log over an emulated disc of three tracks, given read faults through
# GRELM_DISC_FAULTS: frames whose first reads differ or are marked by the C2 error pointers are
# confirmed, named as suspicious in the log and ripped to their own bytes; a frame no two reads
# agree on, or that never reads, fails its track with a message naming it, in the log too, and
# its file is removed. The log's AccurateRip v1 and v2 checksums of every track are those of
# whipper's accuraterip-checksum, its CRC-32 that of the track's bytes, and the CUE sheet beside a
# FLAC rip lists the files that decode to the disc's frames, with its titles and performers.
# As Windows NT the drive is reached by pass-through; as Windows 9x (the default) through the
# system's ASPI module with the I/O supervisor host running.
# Usage: rip_secure_test.sh BUILD_DIR   (GRELM_PLATFORM=nt, or unset for Windows 9x)
# shellcheck source=disc_fixture.sh
. "$(dirname "$0")/disc_fixture.sh" "$1"

frames=(225 188 100)
head -c $((225 * 2352)) /dev/urandom > t1.raw
head -c $((188 * 2352)) /dev/urandom > t2.raw
head -c $((100 * 2352)) /dev/urandom > t3.raw
cat t1.raw t2.raw t3.raw > audio.bin
cat > audio.cue <<CUE
PERFORMER "The Testers"
TITLE "Test Tones"
FILE "audio.bin" BINARY
  TRACK 01 AUDIO
    TITLE "First"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    PERFORMER "Guest"
    INDEX 01 00:03:00
  TRACK 03 AUDIO
    TITLE "Third"
    INDEX 01 00:05:38
CUE
# The faults reach the disc where it is read: in this process as NT, in the host as 9x.
export GRELM_DISC_FAULTS="5:unstable:1 300:flagged:2 301:unstable:3 450:unstable:6"
if [ "${GRELM_PLATFORM:-9x}" != nt ]; then
  "$grelm" install > /dev/null
  "$build/bin/grelm-ios" 2> ios.log &
  ios=$!
fi
"$grelm" attach E audio.cue > /dev/null
for _ in $(seq 100); do "$grelm" toc E > /dev/null 2>&1 && break; sleep 0.1; done

# Unstable and marked frames: confirmed, named, and the files hold the disc's own frames.
"$grelm" rip E flac --format flac --secure --tags > flac.out 2> flac.err ||
  fail "secure rip of unstable frames: $(cat flac.err)"
log=flac/rip.log
grep -qx "Mode: secure (each stretch read until two reads agree, at most 8 reads; C2 error pointers used)" "$log" ||
  fail "the log's mode: $(cat "$log")"
grep -qx "Read offset: 0 samples (no offset is configured)" "$log" || fail "the log's offset: $(cat "$log")"
grep -qx "Drive: GRELM   , EMULATED CD-ROM  v1.00 (0:4:0)" "$log" || fail "the log's drive: $(cat "$log")"
# track_section N: the log's lines of track N.
track_section() { awk -v t="Track $1:" 'index($0, t) == 1 { on = 1; next } /^Track / { on = 0 } on' "$log"; }
suspicious=("5" "300, 301" "450")
for t in 1 2 3; do
  section=$(track_section "$t")
  grep -qx "  Suspicious positions: ${suspicious[t - 1]}" <<< "$section" ||
    fail "track $t's suspicious positions: $section"
  grep -qx "  Reads: every frame confirmed" <<< "$section" || fail "track $t's reads: $section"
  grep -qx "  Frames: ${frames[t - 1]} .*" <<< "$section" || fail "track $t's frames: $section"
  flac -d -f -s --force-raw-format --endian=little --sign=signed -o decoded.raw "flac/$t.flac"
  cmp -s decoded.raw "t$t.raw" || fail "flac/$t.flac does not hold the track's own frames"
  crc=$(python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "t$t.raw")
  grep -qx "  CRC-32: $crc" <<< "$section" || fail "track $t's CRC-32, $crc wanted: $section"
  sox -t raw -r 44100 -c 2 -b 16 -e signed-integer "t$t.raw" "t$t.wav"
  for v in 1 2; do
    want=$(accuraterip-checksum --accuraterip-v$v "t$t.wav" "$t" 3)
    want=$(printf '%08X' "0x${want#0x}")
    grep -qx "  AccurateRip v$v: $want" <<< "$section" ||
      fail "track $t's AccurateRip v$v, accuraterip-checksum gives $want: $section"
  done
done
grep -q "^AccurateRip disc id: 3-" "$log" || fail "the log's AccurateRip disc id: $(cat "$log")"
grep -q "^MusicBrainz disc id: ............................$" "$log" || fail "the log's MusicBrainz id: $(cat "$log")"
# The sheet of the FLAC files: each file a track with the disc's texts.
cat > want.cue <<CUE
TITLE "Test Tones"
PERFORMER "The Testers"
FILE "1.flac" WAVE
  TRACK 01 AUDIO
    TITLE "First"
    INDEX 01 00:00:00
FILE "2.flac" WAVE
  TRACK 02 AUDIO
    TITLE "Second"
    PERFORMER "Guest"
    INDEX 01 00:00:00
FILE "3.flac" WAVE
  TRACK 03 AUDIO
    TITLE "Third"
    INDEX 01 00:00:00
CUE
diff want.cue flac/rip.cue > cue.diff || fail "the FLAC rip's CUE sheet: $(cat cue.diff)"

# A normal rip reads each frame once and takes what it gets: its log says so.
"$grelm" rip E plain --format flac > /dev/null 2> plain.err || fail "a normal rip: $(cat plain.err)"
grep -qx "Mode: normal (each frame read once)" plain/rip.log || fail "the normal log: $(cat plain/rip.log)"
diff want.cue plain/rip.cue > cue.diff || fail "the normal rip's sheet: $(cat cue.diff)"

# Frames that never agree, or never read, fail their track with the message, in the log too.
for fault in "420:noisy" "420:fail"; do
  export GRELM_DISC_FAULTS="$fault 421:noisy"
  if [ -n "$ios" ]; then stop_host; "$build/bin/grelm-ios" 2> ios.log & ios=$!; fi
  for _ in $(seq 100); do "$grelm" toc E > /dev/null 2>&1 && break; sleep 0.1; done
  rm -rf bad
  "$grelm" rip E bad --format flac --secure > bad.out 2> bad.err && fail "a rip with $fault succeeded"
  message="frames 420, 421 could not be confirmed: no two of 8 reads agreed"
  grep -qF "ripping track 3 of E: to $work/bad/3.flac failed: $message" bad.err ||
    fail "the rip with $fault said: $(cat bad.err)"
  grep -qxF "  Reads: failed: $message" bad/rip.log || fail "the log with $fault: $(cat bad/rip.log)"
  [ ! -e bad/3.flac ] || fail "the failed track's file stayed"
  [ -e bad/1.flac ] && [ -e bad/2.flac ] || fail "the tracks before the failed one are gone"
done
