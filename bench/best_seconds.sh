# Sourced by the benchmarks (with `runs` set): best_seconds WARM OUTPUT COMMAND... gives the best
# wall-clock seconds of `runs` runs of COMMAND, pinned to `pin` (the first CPU this process may
# use); OUTPUT is removed before each run and WARM is read into the page cache first.
# stamp_rows prints when the rows were measured, on which CPU, and the load average then.
pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')")
stamp_rows() { echo "$(date -u '+%F %T UTC'); pinned with ${pin[*]}; load $(cut -d ' ' -f 1-3 /proc/loadavg)"; }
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
