#!/usr/bin/env bash
# Discs stay inserted: a host killed and started again brings back the images of its drives,
# but not one protected by a password (grelm drives says why), not one that is gone, not one
# inserted with --once and not one ejected.
# Usage: remembered_images_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"

drives="$GRELM_SYSROOT/drives"
for n in 1 2 3 4 5 6; do
  mkdir -p "$work/src$n"
  echo "disc $n" > "$work/src$n/which.txt"
  xorriso -as mkisofs -R -J -o "$work/disc$n.iso" "$work/src$n" 2>/dev/null
done
for n in 1 2 3 5 6; do "$grelm" pack "$work/disc$n.iso" "$work/disc$n.gmd" > /dev/null; done
echo secret | "$grelm" pack --password "$work/disc4.iso" "$work/disc4.gmd" > /dev/null

start_host 6
letters=($(ls "$drives"))
[ "${#letters[@]}" -eq 6 ] || fail "the host made ${#letters[@]} drives: ${letters[*]}"
for n in 1 2 3; do "$grelm" insert "${letters[n - 1]}" "$work/disc$n.gmd" > /dev/null; done
echo secret | "$grelm" insert --password "${letters[3]}" "$work/disc4.gmd" > /dev/null
"$grelm" insert --once "${letters[4]}" "$work/disc5.gmd" > /dev/null
"$grelm" insert "${letters[5]}" "$work/disc6.gmd" > /dev/null
for n in 1 2 3 4 5 6; do
  [ "$(cat "$drives/${letters[n - 1]}/which.txt")" = "disc $n" ] || fail "drive $n before the kill"
done
"$grelm" eject "${letters[2]}" > /dev/null
"$grelm" insert "${letters[2]}" "$work/disc3.gmd" > /dev/null  # ejected, then in again
mv "$work/disc6.gmd" "$work/gone.gmd"

kill_host
rerun_host || fail "the host did not start again"

for n in 1 2 3; do
  [ "$(cat "$drives/${letters[n - 1]}/which.txt" 2>/dev/null)" = "disc $n" ] ||
    fail "drive ${letters[n - 1]} did not get disc $n back"
done
for n in 4 5 6; do
  [ -z "$(ls "$drives/${letters[n - 1]}")" ] || fail "drive ${letters[n - 1]} is not empty"
done
"$grelm" drives > "$work/drives.txt"
grep -q "^${letters[3]}: $work/disc4.gmd was not inserted again: it is protected by a password" \
  "$work/drives.txt" || fail "grelm drives does not say why disc 4 is out: $(cat "$work/drives.txt")"
grep -q "^${letters[5]}: $work/disc6.gmd was not inserted again: the image file is gone" \
  "$work/drives.txt" || fail "grelm drives does not say why disc 6 is out: $(cat "$work/drives.txt")"
grep -q "${letters[4]}: .*not inserted again" "$work/drives.txt" && fail "disc 5 (--once) was remembered"
grep -q "^${letters[0]}: .* $work/disc1.gmd " "$work/drives.txt" ||
  fail "grelm drives does not list disc 1: $(cat "$work/drives.txt")"

# An eject forgets: after a clean stop and start the drive stays empty, the others come back,
# and the protected image, though inserted again with its password, stays out.
"$grelm" eject "${letters[0]}" > /dev/null
echo secret | "$grelm" insert --password "${letters[3]}" "$work/disc4.gmd" > /dev/null
stop_host
rerun_host || fail "the host did not start after a clean stop"
[ -z "$(ls "$drives/${letters[0]}")" ] || fail "an ejected drive got its disc back"
[ "$(cat "$drives/${letters[1]}/which.txt" 2>/dev/null)" = "disc 2" ] ||
  fail "disc 2 did not come back after a clean stop"
[ -z "$(ls "$drives/${letters[3]}")" ] || fail "the protected disc went in without its password"
echo "PASS"
