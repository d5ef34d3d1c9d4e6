#!/usr/bin/env bash
# Installs the Debian packages that building and running the suite need, and with
#   --tests        what the tests add: their peers, the install check's tools, clang for fuzzing
#   --package      what scripts/build-deb.sh adds: dpkg-buildpackage, debhelper, lintian
#   --bench        the benchmarks' peers and the player benchmark's sound server
#   --screenshots  the X server, window manager and sound server of docs/screenshots/
# Every command the scripts call comes from these or from Debian's essential packages.
# Safe to run again: it only calls apt when a package is missing.
# Usage: install-deps.sh [--tests] [--package] [--bench] [--screenshots]
set -euo pipefail

# Building (librsvg2-bin: the icons; debian/control's Build-Depends list the same) and running
# (fuse3: the host's mounts; xdg-utils: opening files from the desktop program).
packages=(
  build-essential cmake ninja-build pkg-config librsvg2-bin
  liblzo2-dev libxxhash-dev libtag1-dev libmp3lame-dev libfuse3-dev qt6-base-dev libasound2-dev
  nettle-dev zlib1g-dev liblzma-dev
  libflac-dev libopusenc-dev libopus-dev
  fuse3 xdg-utils
)
# The unit tests; the peers of the end-to-end tests (mount: the test runner's own /dev/shm and the
# tests' small file systems; squashfs-tools and squashfuse: images read through another FUSE file
# system; whipper: its AccurateRip checksums; flac and opus-tools: ripped tracks decoded;
# libfec-dev: a Reed-Solomon decoder that checks raw data sectors; mame-tools: chdman, which makes
# CHD images); the install check; the fuzz targets.
tests=(
  googletest libgtest-dev libfec-dev
  mount genisoimage xorriso libarchive-tools sox mpg123 flac opus-tools libcdio-utils cdrdao
  mame-tools
  python3 python3-mutagen
  squashfs-tools squashfuse whipper
  file desktop-file-utils libfile-mimeinfo-perl shared-mime-info man-db systemd
  clang libclang-rt-14-dev
)
package=(dpkg-dev debhelper lintian)
bench=(squashfs-tools squashfuse zstd lzop lame sox xorriso genisoimage time bc pulseaudio
  mame-tools)
screenshots=(xvfb xauth xdotool x11-apps openbox qt6ct libasound2-plugins pulseaudio python3)

for group in "$@"; do
  case "$group" in
    --tests) packages+=("${tests[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --bench) packages+=("${bench[@]}") ;;
    --screenshots) packages+=("${screenshots[@]}") ;;
    *)
      echo "install-deps: unknown group '$group' (--tests, --package, --bench or --screenshots)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
