# Sourced by the benchmarks (with `runs` and the `pin` array set): best_seconds WARM OUTPUT
# COMMAND... gives the best wall-clock seconds of `runs` runs of COMMAND; OUTPUT is removed
# before each run and WARM is read into the page cache first.
best_seconds() {
  local warm=$1 output=$2
  shift 2
  local best=""
  for ((r = 0; r < runs; r++)); do
    rm -rf "$output"
    cat "$warm" >/dev/null
    local start end
    start=$(date +%s.%N)
    "${pin[@]}" "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}
