#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan, and runs each one for the given number of
# seconds (default 60) on its corpus in build-fuzz/corpus/ (begun from fuzz/seeds/ where a target
# has seeds there), as many at once as there are cores. A crash fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${GRELM_FUZZ_BUILD_DIR:-$top/build-fuzz}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

CC=clang CXX=clang++ "$top/scripts/configure-sanitized.sh" "$build" "$sanitize" \
  -DGRELM_BUILD_TESTS=OFF -DGRELM_BUILD_FUZZ=ON -DGRELM_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link"
# Ninja tells a failed compile on standard output: its end is shown when the build fails.
if ! cmake --build "$build" -j "$(nproc)" --target fuzz_all > "$build/build.log" 2>&1; then
  echo "fuzz: building the targets failed:"
  tail -30 "$build/build.log"
  exit 1
fi

# fuzz TARGET: runs one target on its corpus, then prints its figures, or its log's end when it
# found a crash.
fuzz() {
  local target="$1" name corpus
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  if [ -d "$top/fuzz/seeds/$name" ]; then cp -n "$top/fuzz/seeds/$name"/* "$corpus/"; fi
  if ! "$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/" "$corpus" 2>"$build/$name.log"; then
    echo "$name failed:"
    tail -50 "$build/$name.log"
    return 1
  fi
  echo "$name, ${seconds}s: $(grep -E 'stat::number_of_executed_units|cov:' "$build/$name.log" |
    tail -2 | tr -s ' \n' ' ')"
}

# As many targets at once as there are cores, each on one.
cores="$(nproc)"
running=0
failed=0
for target in "$build"/bin/fuzz_*; do
  if [ "$running" -ge "$cores" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
for ((; running > 0; running--)); do wait -n || failed=1; done
exit "$failed"
