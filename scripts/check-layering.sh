#!/usr/bin/env bash
# Checks the folder layers over the #include lines of the sources: a file includes the system's
# headers, its own folder's files and the folders its layer may use, nothing higher. The crossings
# known today are listed with their reason; a new crossing, a listed one that is gone, or a source
# in a folder without a layer fails. `--self-test` plants crossings in a small tree and checks
# that each is caught.
#
#   scripts/check-layering.sh [ROOT]      # ROOT defaults to the tree this script is in
#   scripts/check-layering.sh --self-test
set -euo pipefail

# A layer: its folder (the longest match names a file's layer), then what its files may include
# besides their own folder; "*" is anything. facts/ holds the shared facts (byte order, the image
# format, control codes, registry names): the bottom layer, which every other one may use.
# cdrom/ is the CD-ROM device access (SG_IO, the attached discs, the ASPI module) on platform/.
layers='
facts/      -
platform/   facts/
cdrom/      platform/ facts/
grelmcore/  cdrom/ platform/ facts/
ios/abi/    -
ios/        cdrom/ platform/ facts/
GRELM98/    ios/abi/ facts/
tools/      grelmcore/ cdrom/ platform/ facts/
grelmdesk/  grelmcore/ cdrom/ platform/ facts/
tests/      *
fuzz/       *
bench/      *
'

# Crossings known today: the including file, the included file, the reason. None are left.
allowed='
'

# Prints every crossing under $1 and fails when there is one.
check_tree() {
  local root="$1"
  (
    cd "$root"
    find . -mindepth 1 \( -path './build*' -o -name '.*' \) -prune -o -type f \
      \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
      -print0 | sort -z | xargs -0 -r awk -v layers="$layers" \
      -v allowed="$allowed" "$awk_check" /dev/null
  )
}

# shellcheck disable=SC2016
awk_check='
function clean(path,   parts, n, i, out, k) {
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function layer_of(file,   best, folder) {
  best = ""
  for (folder in uses)
    if (index(file, folder) == 1 && length(folder) > length(best)) best = folder
  return best
}
function may_include(layer, target,   n, allow, i) {
  if (index(target, layer) == 1) return 1
  n = split(uses[layer], allow, " ")
  for (i = 1; i <= n; i++) {
    if (allow[i] == "*") return 1
    if (index(target, allow[i]) == 1) return 1
  }
  return 0
}
BEGIN {
  n = split(layers, lines, "\n")
  for (i = 1; i <= n; i++) {
    m = split(lines[i], f, " ")
    if (m < 2) continue
    uses[f[1]] = ""
    for (j = 2; j <= m; j++) if (f[j] != "-") uses[f[1]] = uses[f[1]] " " f[j]
  }
  n = split(allowed, lines, "\n")
  for (i = 1; i <= n; i++)
    if (split(lines[i], f, " ") >= 3) { known[f[1] " " f[2]] = 1; seen[f[1] " " f[2]] = 0 }
  # The top folders that hold the layers, so a path outside them is a system header.
  for (folder in uses) { split(folder, f, "/"); top[f[1]] = 1 }
}
FNR == 1 && FILENAME != "/dev/null" {
  file = substr(FILENAME, 3)
  layer = layer_of(file)
  if (layer == "") { print file ": in no layer"; bad++ }
  dir = file; sub(/\/[^\/]*$/, "", dir)
}
layer != "" && /^[ \t]*#[ \t]*include[ \t]*["<]/ {
  target = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", target)
  quoted = ($0 ~ /include[ \t]*"/)
  sub(/[">].*$/, "", target)
  split(target, f, "/")
  if (!(f[1] in top)) {
    # A quoted name outside the layer folders is a path beside the including file.
    if (!quoted) next
    target = clean(dir "/" target)
  }
  if (may_include(layer, target)) next
  pair = file " " target
  if (pair in known) { seen[pair]++; next }
  print file ":" FNR ": includes " target ", above its layer (" layer ")"
  bad++
}
END {
  for (pair in seen)
    if (seen[pair] == 0) {
      split(pair, f, " ")
      print f[1] ": no longer includes " f[2] "; take it off the allowed crossings"
      bad++
    }
  exit bad > 0
}
'

# Writes a file with the given include lines under the tree $1.
plant() {
  local root="$1" file="$2"
  shift 2
  mkdir -p "$root/$(dirname "$file")"
  printf '#include %s\n' "$@" > "$root/$file"
}

# A clean tree: every layer with an allowed include, the known crossings, the system headers.
clean_tree() {
  local root="$1" file target
  plant "$root" platform/registry.h '<string>' '"platform/hive_file.h"'
  plant "$root" cdrom/emulated_disc.cpp '"platform/drive_letter.h"' '"facts/byte_order.h"'
  plant "$root" grelmcore/image/reader.cpp '"facts/image_format.h"' '"platform/registry.h"'
  plant "$root" facts/image_format.cpp '"facts/byte_order.h"' '<lzo/lzo1x.h>'
  plant "$root" facts/byte_order.h '<cstdint>'
  plant "$root" ios/abi/ios.h '"ios/abi/vmm.h"'
  plant "$root" ios/host.cpp '"ios/abi/ios.h"' '"platform/registry.h"' \
    '"facts/control_codes.h"' '"cdfs/volume.h"' '"cdrom/scsi_cdroms.h"'
  plant "$root" GRELM98/driver.cpp '"GRELM98/driver.h"' '"ios/abi/vmm.h"' \
    '"facts/image_format.h"'
  plant "$root" tools/grelm/main.cpp '"grelmcore/grelmcore.h"' '"platform/shell.h"'
  plant "$root" grelmdesk/main.cpp '"grelmcore/grelmcore.h"' '<QApplication>'
  plant "$root" tests/ios/host_test.cpp '"ios/host.h"' '"GRELM98/driver.h"' '"../helper.h"'
  plant "$root" build/generated.cpp '"tools/anything.h"'
  while read -r file target _; do
    if [ -n "$file" ]; then plant "$root" "$file" "\"$target\""; fi
  done <<< "$allowed"
}

self_test() {
  local work failures=0 name file include expected output
  # A known crossing of the planted trees, whatever the real list holds.
  local allowed='
cdrom/aspi/service.cpp  grelmcore/image/reader.h  planted for the self-test
'
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN

  clean_tree "$work/clean"
  if ! output="$(check_tree "$work/clean")"; then
    echo "check-layering: self-test: a clean tree fails:"$'\n'"$output" >&2
    failures=$((failures + 1))
  fi

  # Each case plants one file into a clean tree: name, file, include, what the report names.
  while IFS='|' read -r name file include expected; do
    [ -n "$name" ] || continue
    clean_tree "$work/$name"
    plant "$work/$name" "$file" "$include"
    if output="$(check_tree "$work/$name")"; then
      echo "check-layering: self-test: $name passes" >&2
      failures=$((failures + 1))
    elif [[ "$output" != *"$expected"* ]]; then
      echo "check-layering: self-test: $name reports '$output', not '$expected'" >&2
      failures=$((failures + 1))
    fi
  done <<< '
platform-includes-library|platform/letters.cpp|"grelmcore/drives/insertion.h"|platform/letters.cpp:1: includes grelmcore/drives/insertion.h
platform-includes-devices|platform/letters.cpp|"cdrom/scsi_device.h"|platform/letters.cpp:1: includes cdrom/scsi_device.h
devices-include-library|cdrom/emulated_disc.cpp|"grelmcore/cdaccess/toc.h"|cdrom/emulated_disc.cpp:1: includes grelmcore/cdaccess/toc.h
driver-includes-devices|GRELM98/driver.cpp|"cdrom/scsi_device.h"|includes cdrom/scsi_device.h
library-includes-host|grelmcore/drives/insertion.cpp|"ios/host.h"|grelmcore/drives/insertion.cpp:1: includes ios/host.h
library-includes-front-end|grelmcore/image/writer.cpp|"tools/grelm/commands.h"|includes tools/grelm/commands.h
driver-includes-library|GRELM98/image_access.cpp|"grelmcore/image/reader.h"|includes grelmcore/image/reader.h
driver-includes-platform|GRELM98/driver.h|"platform/registry.h"|includes platform/registry.h
driver-includes-host|GRELM98/driver.h|"ios/host.h"|includes ios/host.h
abi-includes-host|ios/abi/vmm.h|"ios/host.h"|includes ios/host.h
fact-includes-library|facts/byte_order.h|"grelmcore/image/reader.h"|facts/byte_order.h:1: includes grelmcore/image/reader.h
host-includes-library|ios/drive_medium.cpp|"grelmcore/image/reader.h"|includes grelmcore/image/reader.h
host-includes-driver|ios/host_port.cpp|"GRELM98/driver.h"|includes GRELM98/driver.h
front-end-includes-host|tools/grelm/main.cpp|"ios/host.h"|includes ios/host.h
desktop-includes-cli|grelmdesk/main.cpp|"tools/grelm/commands.h"|includes tools/grelm/commands.h
relative-path-up|grelmcore/image/reader.cpp|"../../tools/grelm/commands.h"|includes tools/grelm/commands.h
folder-without-layer|newfolder/thing.cpp|<cstdint>|newfolder/thing.cpp: in no layer
'

  # A known crossing that is gone must leave the list.
  clean_tree "$work/stale"
  file="$(awk 'NF >= 3 { print $1; exit }' <<< "$allowed")"
  plant "$work/stale" "$file" '<cstdint>'
  if output="$(check_tree "$work/stale")" || [[ "$output" != *"$file: no longer includes"* ]]; then
    echo "check-layering: self-test: a gone crossing is not reported: '$output'" >&2
    failures=$((failures + 1))
  fi

  if [ "$failures" -gt 0 ]; then
    echo "check-layering: self-test: $failures case(s) failed" >&2
    return 1
  fi
  echo "check-layering: self-test passed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit
fi
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
if ! output="$(check_tree "$root")"; then
  echo "$output" >&2
  echo "check-layering: FAIL: a folder includes one above its layer" >&2
  exit 1
fi
echo "check-layering: every include keeps to its layer"
