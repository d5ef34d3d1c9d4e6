#!/usr/bin/env bash
# End to end in the Windows 9x personality, where CD commands need the system's ASPI module and
# the SCSI address of a letter and the sectors of a data disc come from the port driver
# (requests 104 and 105) through the I/O supervisor host's DCBs of the emulated drives. The
# module is placed by installation and kept by uninstallation; letters attached and detached
# while everything runs are seen by the next command.
# Usage: disc_commands_9x_test.sh BUILD_DIR   (GRELM_PLATFORM=9x)
set -euo pipefail
build=$1
grelm=$build/bin/grelm
work=$(mktemp -d)
ios=""
# The host is stopped and waited for before its system root goes.
stop_host() { [ -z "$ios" ] || { kill "$ios"; wait "$ios" || true; ios=""; }; }
trap 'stop_host; rm -rf "$work"' EXIT
export GRELM_SYSROOT=$work/sysroot
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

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
mkdir tree
seq 1 50000 > tree/numbers.txt
xorriso -as mkisofs -quiet -R -J -o data.bin tree 2> /dev/null
printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' > data.cue

module=$GRELM_SYSROOT/WINDOWS/SYSTEM/libwnaspi32.so
"$grelm" install > /dev/null
cmp "$module" "$build/bin/libwnaspi32.so" || fail "installation placed no ASPI module"
"$grelm" attach E audio.cue > /dev/null
"$grelm" attach F data.cue > /dev/null
"$grelm" uninstall > /dev/null
[ -f "$module" ] || fail "uninstallation removed the system's ASPI module"
rm "$module"
"$grelm" install > /dev/null
[ -f "$module" ] || fail "installation did not put the ASPI module back"
mv "$module" "$module.away"
"$grelm" cdroms 2> /dev/null && fail "cdroms without an ASPI module succeeded"
mv "$module.away" "$module"
"$grelm" cdroms | grep -q "(0:5:0)" || fail "cdroms: $("$grelm" cdroms 2>&1)"
"$grelm" toc E 2> /dev/null && fail "toc without the host's identify request succeeded"

"$build/bin/grelm-ios" 2> ios.log &
ios=$!
for _ in $(seq 50); do [ -f "$GRELM_SYSROOT/drives/F/numbers.txt" ] && break; sleep 0.1; done
[ "$("$grelm" toc E | awk 'NR > 2 { print $1, $3, $4 }' | tr '\n' ' ')" = "1 0 50 2 50 50 3 100 50 " ] ||
  fail "toc of E: $("$grelm" toc E)"
"$grelm" mirror E audio.gmd > /dev/null
"$grelm" unpack audio.gmd audio.out > /dev/null
cmp audio.bin audio.out || fail "mirrored audio frames differ from the BIN"
"$grelm" mirror F data.gmd > /dev/null
"$grelm" unpack data.gmd data.out > /dev/null
cmp data.bin data.out || fail "mirrored data sectors differ from the ISO"
mkdir mp3
"$grelm" rip E mp3 --tracks 2 > /dev/null
[ -s mp3/2.mp3 ] || fail "track 2 was not ripped"
# A letter attached while the host runs gets its DCB at once; a detached one is free again.
"$grelm" attach G audio.cue > /dev/null
for _ in $(seq 50); do [ -d "$GRELM_SYSROOT/drives/G" ] && break; sleep 0.1; done
sleep 0.2
"$grelm" toc G > /dev/null || fail "toc of a letter attached while the host runs"
"$grelm" detach G > /dev/null
sleep 1
"$grelm" toc G 2> /dev/null && fail "toc of a letter detached while the host runs"
stop_host
echo "disc commands (9x): all checks passed"
