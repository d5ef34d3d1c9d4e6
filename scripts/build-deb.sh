#!/usr/bin/env bash
# Builds the Debian package grelmcd_VERSION_ARCH.deb from the tree: a plain Release build for
# the prefix /usr in $1 (default build-deb/), packed with CPack. Prints the package's path.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-deb}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DGRELM_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "${GRELM_JOBS:-$(nproc)}" > /dev/null
(cd "$build" && cpack -G DEB > /dev/null)
ls "$build"/grelmcd_*.deb
