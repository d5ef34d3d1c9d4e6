#!/usr/bin/env bash
# Hostile directories on a drive of the host: 100,000 entries in one folder are listed whole and
# in linear time, and eight overlapping 16 MiB folders keep the host within its cache budget.
# Usage: hostile_listing_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=host_fixture.sh
. "$(dirname "$0")/host_fixture.sh"

budget_kib=$((64 * 1024))
"$build/bin/make_hostile_iso" wide 100000 "$work/wide.iso"
"$build/bin/make_hostile_iso" wide 25000 "$work/quarter.iso"
"$build/bin/make_hostile_iso" overlapping "$work/overlapping.iso"
for image in wide quarter overlapping; do
  "$grelm" pack "$work/$image.iso" "$work/$image.gmd" > /dev/null
done

start_host 1
letter="$(ls "$GRELM_SYSROOT/drives" | head -1)"
mount="$GRELM_SYSROOT/drives/$letter"
host_kib() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$host_pid/status"; }

# Milliseconds to list the folder WIDE of image $1, after checking its names against isoinfo.
list_ms() {
  "$grelm" insert "$letter" "$work/$1.gmd" > /dev/null
  local start end
  start=$(date +%s%N)
  ls -f "$mount/WIDE" > "$work/$1.names"
  end=$(date +%s%N)
  isoinfo -l -i "$work/$1.iso" | awk '/^ *-/ { print $NF }' | sed 's/;1$//; s/\.$//' |
    sort > "$work/$1.expected"
  grep -v '^\.\.\?$' "$work/$1.names" | sort | cmp -s - "$work/$1.expected" ||
    fail "the listing of $1 differs from isoinfo's"
  echo $(((end - start) / 1000000))
}
quarter_ms=$(list_ms quarter)
wide_ms=$(list_ms wide)
[ "$(grep -vc '^\.\.\?$' "$work/wide.names")" -eq 100000 ] || fail "not 100,000 entries listed"
echo "listed 25,000 entries in $quarter_ms ms, 100,000 in $wide_ms ms"
# Linear: four times the entries in well under sixteen times the time (the old listing took
# 5.8 s for 100,000).
[ "$wide_ms" -lt $((8 * quarter_ms + 200)) ] || fail "listing grew faster than the entries"

# A fresh host, so that its peak belongs to the overlapping folders.
stop_host
start_host 1
before=$(host_kib VmRSS)
"$grelm" insert "$letter" "$work/overlapping.gmd" > /dev/null
for folder in "$mount"/D*; do
  ls -f "$folder" > "$work/shown" || fail "$folder cannot be listed"
  [ "$(wc -l < "$work/shown")" -gt 1000 ] || fail "$folder shows $(wc -l < "$work/shown") entries"
done
[ "$(ls "$mount" | wc -l)" -eq 8 ] || fail "the root of the overlapping image is not shown"
after=$(host_kib VmRSS)
peak=$(host_kib VmHWM)
echo "host memory: ${before} KiB before the overlapping folders, ${after} KiB after, peak ${peak} KiB"
# Afterwards the budget and room for the allocator; at the peak also the folder being read: its
# 16 MiB of records and its entries, which the budget caps too (the old cache had no bound: 568
# MB after four of the eight folders).
[ "$after" -lt $((before + budget_kib + 64 * 1024)) ] || fail "the host holds ${after} KiB"
[ "$peak" -lt $((before + 3 * budget_kib)) ] || fail "the host peaked at ${peak} KiB"
echo "PASS"
