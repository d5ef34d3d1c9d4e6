#!/usr/bin/env bash
# End to end in the Windows 9x personality, where CD commands need the system's ASPI module and
# the SCSI address of a letter and the sectors of a data disc come from the port driver
# (requests 104 and 105) through the I/O supervisor host's DCBs of the emulated drives. The
# module is placed by installation and kept by uninstallation; letters attached and detached
# while everything runs are seen by the next command.
# Usage: disc_commands_9x_test.sh BUILD_DIR   (GRELM_PLATFORM=9x)
# shellcheck source=disc_fixture.sh
. "$(dirname "$0")/disc_fixture.sh" "$1"

sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw audio.bin synth 2 sine 440
truncate -s $((150 * 2352)) audio.bin
cat > audio.cue <<CUE
FILE "audio.bin" BINARY
  TRACK 01 AUDIO
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    INDEX 01 00:00:50
  TRACK 03 AUDIO
    INDEX 01 00:01:25
CUE
mkdir tree other
seq 1 50000 > tree/numbers.txt
head -c 1500000 /dev/urandom > tree/random.bin
head -c 1700000 /dev/urandom > other/random.bin
xorriso -as mkisofs -quiet -R -J -o data.bin tree 2> /dev/null
xorriso -as mkisofs -quiet -R -J -o other.bin other 2> /dev/null
printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > data.cue
printf 'FILE "other.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > other.cue

module=$GRELM_SYSROOT/WINDOWS/SYSTEM/libwnaspi32.so
"$grelm" install > /dev/null
cmp "$module" "$build/bin/libwnaspi32.so" || fail "installation placed no ASPI module"
"$grelm" attach E audio.cue > /dev/null
"$grelm" attach F data.cue > /dev/null
"$grelm" attach H other.cue > /dev/null
"$grelm" uninstall > /dev/null
[ -f "$module" ] || fail "uninstallation removed the system's ASPI module"
rm "$module"
"$grelm" install > /dev/null
[ -f "$module" ] || fail "installation did not put the ASPI module back"
mv "$module" "$module.away"
"$grelm" cdroms 2> /dev/null && fail "cdroms without an ASPI module succeeded"
mv "$module.away" "$module"
"$grelm" cdroms | grep -q "(0:5:0)" || fail "cdroms: $("$grelm" cdroms 2>&1)"
"$grelm" toc E 2> toc.err && fail "toc without the host's identify request succeeded"
grep -q "^grelm: E: cannot be reached: Windows 9x reaches its CD-ROM drives through grelm-ios, which is not running; start it with: " toc.err ||
  fail "toc without the host said: $(cat toc.err)"

"$build/bin/grelm-ios" 2> ios.log &
ios=$!
for _ in $(seq 150); do [ -f "$GRELM_SYSROOT/drives/F/numbers.txt" ] && break; sleep 0.1; done
# The host takes up attached letters within half a second of its start, or later when busy.
for _ in $(seq 150); do "$grelm" toc E > /dev/null 2>&1 && break; sleep 0.1; done
[ "$("$grelm" toc E | awk 'NR > 2 { print $1, $3, $4 }' | tr '\n' ' ')" = "1 0 50 2 50 50 3 100 50 " ] ||
  fail "toc of E: $("$grelm" toc E)"
"$grelm" mirror E audio.gmd > /dev/null
"$grelm" unpack audio.gmd audio.out > /dev/null
cmp audio.bin audio.out || fail "mirrored audio frames differ from the BIN"
"$grelm" mirror F data.gmd > /dev/null
"$grelm" unpack data.gmd data.out > /dev/null
cmp data.bin data.out || fail "mirrored data sectors differ from the ISO"
# Two data discs mirrored at once: each image holds its own disc's sectors only.
for round in $(seq 20); do
  "$grelm" mirror F f.gmd > /dev/null 2> f.err &
  first=$!
  "$grelm" mirror H h.gmd > /dev/null 2> h.err || fail "round $round: mirror of H: $(cat h.err)"
  wait "$first" || fail "round $round: mirror of F: $(cat f.err)"
  "$grelm" unpack f.gmd f.out > /dev/null
  "$grelm" unpack h.gmd h.out > /dev/null
  cmp data.bin f.out || fail "round $round: the image of F differs from its disc"
  cmp other.bin h.out || fail "round $round: the image of H differs from its disc"
done
# A disc that turns unreadable at sector 100: the host's drive keeps the file it opened, now cut
# there, while a fresh reading of the sheet (the table of contents) still finds the whole disc.
cp data.bin whole.bin
truncate -s $((100 * 2048)) data.bin
mv whole.bin data.bin
"$grelm" toc F | grep -q "$(($(stat -c %s data.bin) / 2048))" || fail "toc of F: $("$grelm" toc F)"
"$grelm" mirror F cut.gmd > cut.out 2> cut.err && fail "a mirror of an unreadable disc succeeded"
grep -q "sectors 96 to 127 could not be read" cut.err || fail "the failed mirror said: $(cat cut.err)"
grep -q "Mirrored" cut.out && fail "the failed mirror said it mirrored"
mkdir mp3
"$grelm" rip E mp3 --tracks 2 > /dev/null
[ -s mp3/2.mp3 ] || fail "track 2 was not ripped"
# Attach and detach return once the running host has followed: the next command finds the
# letter as they left it, every time.
for round in $(seq 8); do
  "$grelm" attach G audio.cue > /dev/null
  "$grelm" toc G > /dev/null || fail "round $round: toc right after attach failed"
  "$grelm" detach G > /dev/null
  "$grelm" toc G 2> /dev/null && fail "round $round: toc right after detach found a disc"
done
stop_host
echo "disc commands (9x): all checks passed"
