# Sourced by the benchmarks that print a table of paired runs: timing, cache states, medians,
# the rows and their table. The sourcing script sets $runs (runs per row) and $baseline (an
# older grelm for the "before" column, or empty).

# --- Timing. A measurement prints "wall-seconds cores-used". The CPU time of the process
# $serving (a pid, when set: the daemon serving a mount that is read) counts with the command's.
cpu_ticks() { if [ -n "${serving:-}" ]; then awk '{ print $14 + $15 }' "/proc/$serving/stat"; else echo 0; fi; }
timed() {
  local ticks
  ticks=$(cpu_ticks)
  /usr/bin/time -f "%e %U %S" -o time.log "$@" >/dev/null 2>run.err ||
    { cat run.err >&2; echo "$(basename "$0"): $* failed" >&2; exit 1; }
  ticks=$(($(cpu_ticks) - ticks))
  awk -v served="$ticks" -v hz="$(getconf CLK_TCK)" \
    '{ printf "%.3f %.1f\n", $1, ($1 > 0 ? ($2 + $3 + served / hz) / $1 : 0) }' time.log
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
warm() { tar -cf - -C "$1" . | cat >/dev/null; }
cold() { sync; echo 3 >/proc/sys/vm/drop_caches; }
# Waits until `path` shows; the milliseconds since `start`.
visible_after() {
  local path=$1 start=$2
  until [ -e "$path" ]; do :; done
  echo $(($(now_ms) - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# The smallest and the largest value, as "min-max".
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
load_average() { cut -d ' ' -f 1 /proc/loadavg; }

median_or_dash() {
  local values
  values=$(cat)
  if [ "$(head -n 1 <<<"$values")" = "-" ]; then echo "-"; else median <<<"$values"; fi
}

rows=()
# pair NAME GOAL OURS PEER [BEFORE]: the medians of $runs paired runs of the functions OURS and
# PEER (and BEFORE, the baseline's run of the same work), with their ranges and the load average
# before and after, as one table row. A row whose name $only (a regular expression) does not
# match is left out.
pair() {
  local name=$1 goal=$2 ours=$3 peer=$4 before=${5:-}
  if [ -n "${only:-}" ] && ! [[ $name =~ $only ]]; then return; fi
  local ours_t=() ours_c=() peer_t=() peer_c=() before_t=() t c r load_before
  load_before=$(load_average)
  for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
      read -r t c < <($ours); ours_t+=("$t"); ours_c+=("$c")
      read -r t c < <($peer); peer_t+=("$t"); peer_c+=("$c")
    else
      read -r t c < <($peer); peer_t+=("$t"); peer_c+=("$c")
      read -r t c < <($ours); ours_t+=("$t"); ours_c+=("$c")
    fi
    if [ -n "$before" ] && [ -n "$baseline" ]; then
      read -r t c < <($before); before_t+=("$t")
    fi
  done
  local ot oc pt pc bt="-"
  ot=$(printf '%s\n' "${ours_t[@]}" | median)
  oc=$(printf '%s\n' "${ours_c[@]}" | median_or_dash)
  pt=$(printf '%s\n' "${peer_t[@]}" | median)
  pc=$(printf '%s\n' "${peer_c[@]}" | median_or_dash)
  [ ${#before_t[@]} -eq 0 ] || bt=$(printf '%s\n' "${before_t[@]}" | median)
  local ranges
  ranges="$(printf '%s\n' "${ours_t[@]}" | spread) / $(printf '%s\n' "${peer_t[@]}" | spread)"
  rows+=("$name|$ot|$oc|$pt|$pc|$(awk -v a="$ot" -v b="$pt" 'BEGIN { printf "%.2f", a / b }')|$goal|$bt|$ranges|$load_before-$(load_average)")
  echo "measured: $name" >&2
}

# The rows measured so far, as a table.
print_rows() {
  local row name ot oc pt pc ratio goal bt ranges load
  echo "range: the fastest and slowest run of grelm / of the peer; load: the load average before-after"
  printf '%-40s %9s %6s %9s %6s %7s %6s %9s  %-27s %s\n' work grelm cores peer cores ratio goal before \
    range load
  for row in "${rows[@]}"; do
    IFS='|' read -r name ot oc pt pc ratio goal bt ranges load <<<"$row"
    printf '%-40s %8ss %6s %8ss %6s %7s %6s %9s  %-27s %s\n' "$name" "$ot" "$oc" "$pt" "$pc" "$ratio" \
      "$goal" "$bt" "$ranges" "$load"
  done
}
