#!/usr/bin/env bash
# End to end over emulated discs made here: audio tracks synthesised with sox, a data track made
# by xorriso. grelm attaches them to letters; its table of contents must agree with cd-info, a
# mirrored disc must hold the BIN's frames or the ISO's sectors, and ripped MP3s must decode with
# mpg123 to audio of each track's length that sounds like it, with the frame headers asked for;
# a disc is classed by its first track's type, and a rip leaves its data tracks out; a two-track
# disc that starts with a data track is mirrored from the host's CD file system mount of its drive.
# As Windows NT the drives are reached by pass-through; as Windows 9x (the default) through the
# system's ASPI module, with the I/O supervisor host running from the start, as on a 9x machine,
# where a virtual drive's disc can be neither mirrored nor ripped.
# Usage: disc_commands_test.sh BUILD_DIR   (GRELM_PLATFORM=nt, or unset for Windows 9x)
# shellcheck source=disc_fixture.sh
. "$(dirname "$0")/disc_fixture.sh" "$1"
correlate=$build/bin/pcm_correlation
raw_sector_check=$build/bin/raw_sector_check
# Starts the host; with the driver installed, returns once it serves its requests.
start_host() {
  "$build/bin/grelm-ios" 2> ios.log &
  ios=$!
  [ -f "$GRELM_SYSROOT/WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR" ] || return 0
  for _ in $(seq 100); do [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && return 0; sleep 0.1; done
  fail "the host did not start: $(cat ios.log)"
}
# The full disk's tmpfs, when root mounted it on the folder itself, goes before the folder.
unmount_full() { ! mountpoint -q "$work/full" || umount "$work/full"; }
extra_cleanup=unmount_full
win9x=0
[ "${GRELM_PLATFORM:-9x}" = nt ] || win9x=1

# shellcheck source=disc_file_helpers.sh
. "$(dirname "$0")/disc_file_helpers.sh"
# Three tracks: 3 s of a tone, 188 frames of a sweep, 100 frames of noise.
raw t1.raw 225 3 sine 440
raw t2.raw 188 3 sine 300-900
raw t3.raw 100 2 pinknoise
cat t1.raw t2.raw t3.raw > audio.bin
cat > audio.cue <<CUE
PERFORMER "The Testers"
TITLE "Test Tones"
FILE "audio.bin" BINARY
  TRACK 01 AUDIO
    TITLE "Sine: 440 Hz?"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Sweep"
    PERFORMER "Guest"
    INDEX 01 00:03:00
  TRACK 03 AUDIO
    INDEX 01 00:05:38
CUE
mkdir -p tree/sub
seq 1 20000 > tree/numbers.txt
head -c 300000 /dev/urandom > tree/sub/random.bin
xorriso -as mkisofs -quiet -R -J -o data.bin tree 2> /dev/null
cat > data.cue <<CUE
FILE "data.bin" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
CUE
# The same sectors as raw 2,352-byte sectors (sync, header and error codes left zero).
sectors=$(($(stat -c %s data.bin) / 2048))
for ((i = 0; i < sectors; i++)); do
  head -c 16 /dev/zero
  dd if=data.bin bs=2048 skip=$i count=1 status=none
  head -c 288 /dev/zero
done > raw.bin
cat > raw.cue <<CUE
FILE "raw.bin" BINARY
  TRACK 01 MODE1/2352
    INDEX 01 00:00:00
CUE

if [ "$win9x" -eq 1 ]; then
  "$grelm" install > /dev/null
  start_host
fi
"$grelm" attach E audio.cue > /dev/null
"$grelm" attach F data.cue > /dev/null
"$grelm" attach H raw.cue > /dev/null
"$grelm" attach G missing.cue 2> err.txt && fail "attach of a missing sheet succeeded"
grep -q "cannot play" err.txt || fail "attach of a missing sheet said: $(cat err.txt)"
if [ "$win9x" -eq 1 ]; then
  # The host takes up attached letters within half a second.
  for _ in $(seq 50); do
    [ -f "$GRELM_SYSROOT/drives/F/numbers.txt" ] && [ -f "$GRELM_SYSROOT/drives/H/numbers.txt" ] &&
      "$grelm" toc E > /dev/null 2>&1 && break
    sleep 0.1
  done
fi

# The emulated drives answer SCSI commands at the addresses of their letters.
"$grelm" cdroms > cdroms.txt || fail "cdroms: $(cat cdroms.txt)"
for drive in "E:  GRELM   , EMULATED CD-ROM  v1.00 (0:4:0)" \
  "F:  GRELM   , EMULATED CD-ROM  v1.00 (0:5:0)" "H:  GRELM   , EMULATED CD-ROM  v1.00 (0:7:0)"; do
  grep -qxF "$drive" cdroms.txt || fail "cdroms lists no \"$drive\":
$(cat cdroms.txt)"
done

# The table of contents agrees with cd-info's reading of the same sheet (whose lead-out of a
# MODE1/2048 track it takes as counted in raw sectors, so only the raw data disc is compared).
for disc in E:audio H:raw; do
  letter=${disc%%:*}
  ours=$("$grelm" toc "$letter" | awk 'NR > 2 { print $1, $3, $4 }')
  theirs=$(cd-info --no-device-info --no-cddb --cue-file "${disc#*:}.cue" 2>/dev/null |
    awk '/^ *[0-9]+: [0-9:]+ +[0-9]+ +(audio|data)/ { sub(":", "", $1); print $1, $3 + 0 }
         /leadout/ { print "end", $3 + 0 }' |
    awk '$1 == "end" { if (n) print prev, $2 - start; exit }
         { if (n) print prev, $2 - start; prev = $1 " " $2; start = $2; n++ }')
  [ "$ours" = "$theirs" ] || fail "toc of $letter: ours
$ours
cd-info's
$theirs"
done

# A mirrored audio disc holds the BIN's frames, a mirrored data disc the ISO's sectors.
"$grelm" mirror E audio.gmd --compress > /dev/null
"$grelm" unpack audio.gmd audio.out > /dev/null
cmp audio.bin audio.out || fail "mirrored audio frames differ from the BIN"
"$grelm" mirror F data.gmd --title Data > /dev/null
"$grelm" unpack data.gmd data.out > /dev/null
cmp data.bin data.out || fail "mirrored data sectors differ from the ISO"
"$grelm" mirror H raw.gmd > /dev/null
"$grelm" unpack raw.gmd raw.out > /dev/null
cmp data.bin raw.out || fail "mirrored raw data sectors differ from the ISO"
"$grelm" rip F mp3 2> err.txt && fail "ripping a data disc succeeded"
# pack of an audio sheet makes the same frames and table of contents as a mirror.
"$grelm" pack audio.cue packed.gmd > /dev/null
"$grelm" unpack packed.gmd packed.out > /dev/null
cmp audio.bin packed.out || fail "packed audio frames differ from the BIN"
[ "$("$grelm" info packed.gmd | sed -n '/Track/,$p')" = "$("$grelm" info audio.gmd | sed -n '/Track/,$p')" ] ||
  fail "packed and mirrored tables of contents differ"
# pack of a raw data sheet makes a data image of its user data, as a mirror does.
"$grelm" pack raw.cue raw-packed.gmd > /dev/null
"$grelm" unpack raw-packed.gmd raw-packed.out > /dev/null
cmp data.bin raw-packed.out || fail "packed raw data sectors differ from the ISO"

# Ripped tracks decode to audio of their length that matches the source.
mkdir mp3
"$grelm" rip E mp3 --playlist --bitrate 192 --mode stereo > /dev/null
[ "$(wc -l < mp3/Winamp.m3u)" -eq 7 ] || fail "playlist: $(cat mp3/Winamp.m3u)"
grep -qx "#EXTINF:2,Unknown - Track 2" mp3/Winamp.m3u || fail "playlist entry of track 2"
grep -qx "$work/mp3/2.mp3" mp3/Winamp.m3u || fail "playlist path of track 2"
# decodes_like MP3 RAW FRAMES: the MP3 decodes to audio of the track's FRAMES that matches RAW.
decodes_like() {
  mpg123 -q -s "$1" > decoded.raw
  read -r likeness samples < <("$correlate" "$2" decoded.raw)
  want=$(($3 * 588))
  [ "$samples" -ge "$want" ] && [ "$samples" -le $((want + 3 * 1152)) ] ||
    fail "$1 decodes to $samples samples, the track has $want"
  awk -v c="$likeness" 'BEGIN { exit !(c > 0.9) }' || fail "$1 correlation $likeness"
}
frames=(225 188 100)
for t in 1 2 3; do
  decodes_like "mp3/$t.mp3" "t$t.raw" "${frames[t - 1]}"
  # Frame header: 192 kbit/s (index 11), 44,100 Hz, stereo, original bit set.
  header=$(od -An -tx1 -N4 "mp3/$t.mp3" | tr -d ' \n')
  [ "${header:0:4}" = fffb ] || fail "track $t is no MPEG-1 layer III stream: $header"
  [ $((0x${header:4:1})) -eq 11 ] || fail "track $t bit rate index: $header"
  [ $((0x${header:6:2} >> 6)) -eq 0 ] || fail "track $t channel mode: $header"
  [ $((0x${header:6:2} & 4)) -eq 4 ] || fail "track $t original bit: $header"
done

# A disc whose first track is audio is an audio disc however many tracks it has: one and two
# audio tracks are mirrored frame for frame and ripped. A data track 1 with audio after it
# (cooked or raw) is left out of a rip, named; two data tracks are still a video disc.
cat t1.raw > one.bin
cat t1.raw t2.raw > two.bin
printf 'FILE "one.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' > one.cue
printf 'FILE "two.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n' > two.cue
# The mixed discs' data tracks end 5 frames into a block of 32, so that data frames read short
# would shift the audio frames after them.
pad=$(((5 - sectors % 32 + 32) % 32))
{ cat data.bin; head -c $((pad * 2048)) /dev/zero; } > mixed-data.bin
{ cat raw.bin; head -c $((pad * 2352)) /dev/zero; } > mixed-raw.bin
for data in data:MODE1/2048 raw:MODE1/2352; do
  printf 'FILE "mixed-%s.bin" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\nFILE "two.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:03:00\n' \
    "${data%%:*}" "${data#*:}" > "mixed-${data%%:*}.cue"
done
printf 'FILE "data.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\nFILE "raw.bin" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n' > twodata.cue
shapes="K:one L:two M:mixed-data N:mixed-raw P:twodata"
for shape in $shapes; do "$grelm" attach "${shape%%:*}" "${shape#*:}.cue" > /dev/null; done
for _ in $(seq 50); do
  all=1
  for shape in $shapes; do "$grelm" toc "${shape%%:*}" > /dev/null 2>&1 || all=0; done
  [ "$all" -eq 1 ] && break
  sleep 0.1
done
for expected in "K:Tracks 1 to 1, Audio disc" "L:Tracks 1 to 2, Audio disc" \
  "M:Tracks 1 to 3, Audio disc" "N:Tracks 1 to 3, Audio disc" "P:Tracks 1 to 2, Video disc"; do
  letter=${expected%%:*}
  [ "$("$grelm" toc "$letter" | head -n 1)" = "${expected#*:}" ] ||
    fail "toc of $letter: $("$grelm" toc "$letter" 2>&1)"
done
# mirror_audio LETTER NAME: mirrors the disc in LETTER as an audio disc to NAME.gmd and unpacks
# its frames to NAME.out.
mirror_audio() {
  "$grelm" mirror "$1" "$2.gmd" > mirror.out 2> mirror.err || fail "mirror of $2: $(cat mirror.err)"
  grep -qx "Mirrored the audio disc in $1: to $2.gmd" mirror.out ||
    fail "mirror of $2 said: $(cat mirror.out)"
  "$grelm" info "$2.gmd" | grep -q "^Format: *Audio" || fail "format of $2.gmd"
  "$grelm" unpack "$2.gmd" "$2.out" > /dev/null
}
for disc in K:one L:two; do
  letter=${disc%%:*}
  name=${disc#*:}
  mirror_audio "$letter" "$name"
  cmp "$name.bin" "$name.out" || fail "mirrored frames of the $name-track disc differ from the BIN"
  "$grelm" rip "$letter" "rip-$name" > /dev/null 2> rip.err || fail "rip of $letter: $(cat rip.err)"
done
# Beside the tracks, the rip's log.
[ "$(ls rip-one | tr '\n' ' ')" = "1.mp3 rip.log " ] || fail "the one-track rip made $(ls rip-one)"
[ "$(ls rip-two | tr '\n' ' ')" = "1.mp3 2.mp3 rip.log " ] || fail "the two-track rip made $(ls rip-two)"
decodes_like rip-one/1.mp3 t1.raw 225
decodes_like rip-two/1.mp3 t1.raw 225
decodes_like rip-two/2.mp3 t2.raw 188
for letter in M N; do
  "$grelm" rip "$letter" "rip-$letter" > rip.out 2> rip.err || fail "rip of $letter: $(cat rip.err)"
  grep -qx "Track 1 is a data track; it is not ripped" rip.out ||
    fail "the rip of $letter did not name its data track: $(cat rip.out)"
  [ "$(ls "rip-$letter" | tr '\n' ' ')" = "2.mp3 3.mp3 rip.log " ] ||
    fail "the rip of $letter made $(ls "rip-$letter")"
  decodes_like "rip-$letter/2.mp3" t1.raw 225
  decodes_like "rip-$letter/3.mp3" t2.raw 188
done
# A mixed disc is mirrored frame for frame, every frame 2,352 bytes, so that the image's frame N
# is the disc's: a raw data track's frames are the BIN's bytes, a cooked one's whole mode 1
# sectors around its 2,048 bytes (sync, header, EDC and ECC checked by raw_sector_check).
data_frames=$((sectors + pad))
for disc in M:mixed-data N:mixed-raw; do
  letter=${disc%%:*}
  name=${disc#*:}
  mirror_audio "$letter" "$name"
  [ "$(stat -c %s "$name.out")" -eq $(((data_frames + 225 + 188) * 2352)) ] ||
    fail "the image of $name holds $(stat -c %s "$name.out") bytes, not $((data_frames + 413)) frames"
  tail -c +$((data_frames * 2352 + 1)) "$name.out" | cmp - two.bin ||
    fail "the audio frames of the mirrored $name differ from the BIN"
done
cat mixed-raw.bin two.bin | cmp - mixed-raw.out ||
  fail "the mirrored mixed-raw disc differs from its BINs"
"$raw_sector_check" mixed-data.out mixed-data.bin > check.out ||
  fail "the data frames of the mirrored mixed-data disc: $(head -n 5 check.out)"
"$grelm" rip M rip-data --tracks 1,2 2> rip.err && fail "ripping a data track succeeded"
grep -q "track 1 is a data track; only audio tracks are ripped" rip.err ||
  fail "ripping a data track said: $(cat rip.err)"
[ -e rip-data ] && fail "a refused rip made its folder"
"$grelm" rip P rip-video 2> rip.err && fail "ripping a disc of two data tracks succeeded"
grep -q "P: holds no audio CD" rip.err || fail "ripping two data tracks said: $(cat rip.err)"
for shape in $shapes; do "$grelm" detach "${shape%%:*}" > /dev/null; done

# tags FILE WANT: the ID3v2 text frames of FILE as mutagen reads them are WANT's lines.
tags() {
  mutagen-inspect "$1" > tags.txt
  [ "$(grep -E '^T[A-Z0-9]{3}=' tags.txt)" = "$(printf "$2")" ] || fail "tags of $1: $(cat tags.txt)"
}
# A tagged rip: ID3v2.4 tags from the sheet's TITLE and PERFORMER lines, which the emulated drive
# gives as its disc's CD-Text, as mutagen reads them, and behind the tag the untagged rip's bytes;
# files named from the template, the playlist with the titles and names relative to it.
"$grelm" rip E tagged --tags --name '%n - %t' --playlist --bitrate 192 --mode stereo > tagged.out
grep -qx "Titles from the disc's CD-Text" tagged.out || fail "titles of the tagged rip: $(cat tagged.out)"
names=("01 - Sine_ 440 Hz_.mp3" "02 - Sweep.mp3" "03 - Track 3.mp3")
titles=("Sine: 440 Hz?" "Sweep" "")
artists=("The Testers" "Guest" "The Testers")
for t in 1 2 3; do
  file="tagged/${names[t - 1]}"
  [ -f "$file" ] || fail "tagged rip: no $file in $(ls tagged)"
  [ "$(od -An -tx1 -N5 "$file" | tr -d ' \n')" = 4944330400 ] || fail "$file has no ID3v2.4 tag"
  tags "$file" "TALB=Test Tones\n${titles[t - 1]:+TIT2=${titles[t - 1]}\n}TPE1=${artists[t - 1]}\nTRCK=$t/3"
  python3 - "$file" "mp3/$t.mp3" <<'PY' || fail "the frames of $file are not the untagged rip's"
import sys
tagged, plain = (open(p, "rb").read() for p in sys.argv[1:])
size = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(tagged[6:10]))
sys.exit(0 if tagged[size:] == plain else 1)
PY
done
grep -qx "#EXTINF:2,Guest - Sweep" tagged/Winamp.m3u || fail "tagged playlist: $(cat tagged/Winamp.m3u)"
grep -qx "02 - Sweep.mp3" tagged/Winamp.m3u || fail "tagged playlist path: $(cat tagged/Winamp.m3u)"
grep -qx "#EXTINF:1,The Testers - Track 3" tagged/Winamp.m3u || fail "untitled track in the playlist"

# A title that CD-Text cannot carry (it is not ISO 8859-1) comes from the sheet, the others from
# the CD-Text; a sheet without titles gives tracks tagged by number only, as a disc without
# CD-Text does, and a playlist of numbered tracks.
sed 's/^TITLE .*/TITLE "Тестовые тоны"/' audio.cue > mixed.cue
grep -v 'TITLE\|PERFORMER' audio.cue > untitled.cue
"$grelm" attach I mixed.cue > /dev/null
"$grelm" attach J untitled.cue > /dev/null
for _ in $(seq 50); do
  "$grelm" toc I > /dev/null 2>&1 && "$grelm" toc J > /dev/null 2>&1 && break
  sleep 0.1
done
"$grelm" rip I mixed --tags --tracks 2 > mixed.out
grep -qx "Titles from the disc's CD-Text and the CUE sheet" mixed.out ||
  fail "titles of the mixed rip: $(cat mixed.out)"
tags mixed/2.mp3 "TALB=Тестовые тоны\nTIT2=Sweep\nTPE1=Guest\nTRCK=2/3"
"$grelm" rip J untitled --tags --tracks 1 --playlist > untitled.out
grep -qx "The disc gives no titles" untitled.out || fail "titles of the untitled rip: $(cat untitled.out)"
tags untitled/1.mp3 "TRCK=1/3"
grep -qx "#EXTINF:3,Unknown - Track 1" untitled/Winamp.m3u || fail "untitled playlist: $(cat untitled/Winamp.m3u)"
grep -qx "1.mp3" untitled/Winamp.m3u || fail "untitled playlist path: $(cat untitled/Winamp.m3u)"
"$grelm" detach I > /dev/null
"$grelm" detach J > /dev/null

# Mono at 64 kbit/s, track 3 only: one file, joint of both channels; the output folder and its
# parent are created, and a file in the folder's place is refused.
"$grelm" rip E made/mono --tracks 3 --bitrate 64 --mode mono > /dev/null
[ "$(ls made/mono | tr '\n' ' ')" = "3.mp3 rip.log " ] || fail "tracks 3 gave $(ls made/mono)"
"$grelm" rip E made/mono/3.mp3 --tracks 3 2> err.txt && fail "ripping into a file succeeded"
grep -q "cannot create the folder" err.txt || fail "rip into a file: $(cat err.txt)"
header=$(od -An -tx1 -N4 made/mono/3.mp3 | tr -d ' \n')
[ $((0x${header:6:2} >> 6)) -eq 3 ] || fail "mono channel mode: $header"
"$grelm" rip E mono --bitrate 100 2> /dev/null && fail "bit rate 100 accepted"

# A rip onto a full file system, a 100 KiB tmpfs: the first track fits, the second fails naming
# the cause and its partial file is removed. The tmpfs is mounted in a mount namespace of its own
# where the machine gives user namespaces, else by root on the folder itself and unmounted after
# the rip; where neither can be, the run says that this case did not run and why.
# shellcheck disable=SC2016  # expanded by the sh that runs it
full_rip='mount -t tmpfs -o size=100k tmpfs full || exit 2
  "$1" rip E full --playlist --bitrate 192 > /dev/null 2> full.err
  echo "exit $?" > full.state
  ls full > full.files'
not_run=""
mkdir full
if unshare -rm true 2> unshare.err; then
  unshare -rm sh -c "$full_rip" sh "$grelm" || fail "no tmpfs for the full disk rip"
elif [ "$(id -u)" -eq 0 ]; then
  sh -c "$full_rip; umount full" sh "$grelm" || fail "no tmpfs mounted and unmounted for the full disk rip"
else
  not_run="the rip onto a full disk: no user namespace ($(cat unshare.err)) and not root, so no file system can be mounted"
  echo "disc commands: did not run $not_run"
fi
if [ -z "$not_run" ]; then
  [ "$(cat full.state)" = "exit 1" ] || fail "a rip onto a full disk: $(cat full.state)"
  grep -q "ripping track 2 of E: to $work/full/2.mp3 failed: writing the MP3 file failed: No space left on device" full.err ||
    fail "a rip onto a full disk said: $(cat full.err)"
  grep -q "$work/full/2.mp3 was removed" full.err || fail "the failed track's file: $(cat full.err)"
  # The playlist and the rip's log stay where they fit whole.
  left=$(grep -vxE "Winamp.m3u|rip.log" full.files | sort | tr '\n' ' ')
  [ "$left" = "1.mp3 " ] || fail "left on the full disk: $(cat full.files)"
fi

# A two-track disc is mirrored as a new ISO 9660 image of the files that the I/O supervisor
# host's mount of the emulated drive shows.
mkdir -p vtree/MPEGAV
head -c 200000 /dev/urandom > vtree/MPEGAV/AVSEQ01.DAT
echo "video disc" > vtree/README.TXT
xorriso -as mkisofs -quiet -R -J -o vdata.bin vtree 2> /dev/null
head -c $((50 * 2352)) /dev/zero > vaudio.bin
cat > video.cue <<CUE
FILE "vdata.bin" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
FILE "vaudio.bin" BINARY
  TRACK 02 AUDIO
    INDEX 01 00:00:00
CUE
# The letter is attached while the host runs, and its mount goes again when it is detached.
[ "$win9x" -eq 1 ] || start_host
"$grelm" attach V video.cue > /dev/null
# The host shows the files first and then publishes the mount as the letter's root folder, which
# is what the mirror reads.
for _ in $(seq 150); do
  "$grelm" drives | grep -q "^V: .* $GRELM_SYSROOT/drives/V\$" &&
    [ -f "$GRELM_SYSROOT/drives/V/README.TXT" ] && break
  sleep 0.1
done
mirrored=0
"$grelm" mirror V video.gmd > /dev/null || mirrored=1
"$grelm" detach V > /dev/null
for _ in $(seq 50); do [ -f "$GRELM_SYSROOT/drives/V/README.TXT" ] || break; sleep 0.1; done
detached=0
[ -f "$GRELM_SYSROOT/drives/V/README.TXT" ] && detached=1
[ "$mirrored" -eq 0 ] || fail "mirror of the video disc"
[ "$detached" -eq 0 ] || fail "the detached letter's files are still shown"
"$grelm" info video.gmd | grep -q "^Format: *Video" || fail "video image format"
"$grelm" unpack video.gmd video.iso > /dev/null
[ "$(bsdtar -xOf video.iso README.TXT)" = "video disc" ] || fail "README.TXT of the video image"
bsdtar -xOf video.iso MPEGAV/AVSEQ01.DAT | cmp - vtree/MPEGAV/AVSEQ01.DAT ||
  fail "AVSEQ01.DAT of the video image"

if [ "$win9x" -eq 1 ]; then
  # A virtual drive holding the mirrored audio image: its tracks are files, not SCSI reads.
  virtual=$("$grelm" drives | awk '$2 == "virtual" { print substr($1, 1, 1); exit }')
  [ -n "$virtual" ] || fail "no virtual drive: $("$grelm" drives)"
  "$grelm" insert "$virtual" audio.gmd > /dev/null || fail "insert into the virtual drive"
  for job in "mirror $virtual again.gmd" "rip $virtual mp3"; do
    # shellcheck disable=SC2086
    "$grelm" $job 2> err.txt && fail "$job of a virtual drive succeeded"
    grep -q "virtual drive, whose disc is an image file, not a SCSI device; its audio tracks are files already, in $GRELM_SYSROOT/drives/$virtual" err.txt ||
      fail "$job of a virtual drive said: $(cat err.txt)"
  done
  [ -f again.gmd ] && fail "a refused mirror left an image"
fi
stop_host
"$grelm" detach E > /dev/null
"$grelm" toc E 2> /dev/null && fail "toc of a detached letter succeeded"
if [ -n "$not_run" ]; then
  echo "disc commands: all other checks passed; did not run $not_run"
else
  echo "disc commands: all checks passed"
fi
