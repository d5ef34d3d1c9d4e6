# shellcheck shell=bash
# Sourced by the end-to-end scripts over disc files, after $grelm and fail are set: sox's sound
# as whole CD frames, a disc's layout as grelm info gives it, and a pack and unpack compared with
# the file it must give back.

# raw FILE FRAMES SYNTH...: FRAMES whole CD frames of sox's synthesised sound.
raw() {
  sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw "$1" synth "${@:3}"
  truncate -s $(($2 * 2352)) "$1"
}
# round_trip SOURCE EXPECTED: pack SOURCE, unpack it, and compare with the file EXPECTED.
round_trip() {
  "$grelm" pack "$1" "$1.gmd" > /dev/null || fail "pack of $1"
  "$grelm" unpack "$1.gmd" "$1.out" > /dev/null || fail "unpack of $1.gmd"
  cmp "$2" "$1.out" || fail "the sectors of $1.gmd differ from $2"
}
# tracks DISC: our layout of each track, "number pregap start end", from grelm info.
tracks() {
  "$grelm" info "$1" | awk '/^ +[0-9]+  [A-Z]/ { print $1, $6, $4, $4 + $5 }'
}
