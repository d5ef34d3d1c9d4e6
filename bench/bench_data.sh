# Sourced by the benchmarks: the setup and the inputs they share, made once in the benchmark
# folder and kept. The sourcing script sets $top, the repository.
#
# bench_setup NAME RUNS TOOL...: $build, $work, $runs and $grelm from GRELM_BUILD_DIR,
# GRELM_BENCH_DIR, GRELM_BENCH_RUNS (default RUNS) and GRELM_BIN; installs the benchmarks' peers;
# builds the project with its tests and benchmarks unless GRELM_BIN names a grelm; fails, naming
# script NAME, when a TOOL is not installed; then enters
# $work with the folder of make_tree in $tree.
#
# make_tree: $tree, a folder of about 1.5 GB: a 1 GiB file of 1 MiB pieces in a fixed cycle (two
# of the files under /usr/share, one of /usr/lib, one random), and 20,000 files of 1 to 51,200
# bytes (text or random) in 20 folders of 10 subfolders of 100 files, each subfolder holding one
# more level below it. Names hold blanks, '#', '~' and several dots.
#
# make_entries: the folder entries, 100,000 entries: 100 folders of 10 subfolders of 99 files of
# up to 4 KiB, cut from the 1 GiB file of make_tree.
#
# make_audio_disc SECONDS: audio.cue and audio.bin in the current folder, three tracks of equal
# length of a sweep mixed with pink noise.

mib=$((1024 * 1024))

bench_setup() {
  local name=$1 tool
  runs="${GRELM_BENCH_RUNS:-$2}"
  shift 2
  build="${GRELM_BUILD_DIR:-$top/build}"
  work="${GRELM_BENCH_DIR:-$build/bench}"
  grelm="${GRELM_BIN:-$build/bin/grelm}"
  "$top/scripts/install-deps.sh" --tests --bench
  [ -n "${GRELM_BIN:-}" ] || "$top/scripts/build.sh" -DGRELM_BUILD_TESTS=ON >/dev/null
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is not installed" >&2; exit 1; }
  done
  mkdir -p "$work"
  cd "$work"
  tree="$work/mkiso-tree"
  [ -d "$tree" ] || make_tree
}

make_tree() {
  echo "Making the benchmark folder in $tree"
  rm -rf "$tree.part"
  mkdir -p "$tree.part"
  find /usr/share -xdev -type f -size +0 -readable 2>/dev/null | LC_ALL=C sort |
    xargs -d '\n' cat -- 2>/dev/null | head -c $((64 * mib)) >share.pool || true
  find /usr/lib -xdev -type f -size +0 -readable 2>/dev/null | LC_ALL=C sort |
    xargs -d '\n' cat -- 2>/dev/null | head -c $((64 * mib)) >lib.pool || true
  head -c $((64 * mib)) /dev/urandom >random.pool
  perl -e '
    use strict;
    my ($tree, $mib) = @ARGV;
    my %pool;
    for my $name ("share", "lib", "random") {
      open(my $in, "<:raw", "$name.pool") or die;
      local $/; $pool{$name} = <$in>; close($in);
    }
    srand(2002);
    open(my $big, ">:raw", "$tree/large file.bin") or die;
    my @cycle = ("share", "lib", "share", "random");
    for my $i (0 .. 1023) {
      my $p = $pool{$cycle[$i % 4]};
      print $big substr($p, ($i * $mib) % (length($p) - $mib), $mib);
    }
    close($big);
    for my $f (0 .. 19) {
      for my $s (0 .. 9) {
        my $dir = sprintf("%s/folder %02d/sub~%d/deeper.%d", $tree, $f, $s, $s);
        system("mkdir", "-p", $dir) == 0 or die;
        for my $k (0 .. 99) {
          my $size = 1 + int(rand(51200));
          my $p = $pool{$k % 3 ? "share" : "random"};
          my $at = int(rand(length($p) - $size));
          my $where = $k % 2 ? $dir : substr($dir, 0, rindex($dir, "/"));
          open(my $out, ">:raw", sprintf("%s/file #%03d.dat", $where, $k)) or die;
          print $out substr($p, $at, $size);
          close($out);
        }
      }
    }' "$tree.part" "$mib"
  rm -f share.pool lib.pool random.pool
  mv "$tree.part" "$tree"
}

make_entries() {
  rm -rf entries.part
  perl -e '
    use strict;
    my ($root, $source) = @ARGV;
    open(my $in, "<:raw", $source) or die; my $pool; read($in, $pool, 1 << 22); close($in);
    srand(2002);
    for my $f (0 .. 99) {
      for my $s (0 .. 9) {
        my $dir = sprintf("%s/folder %02d/sub %d", $root, $f, $s);
        system("mkdir", "-p", $dir) == 0 or die;
        for my $k (0 .. 98) {
          my $size = int(rand(4096));
          open(my $out, ">:raw", sprintf("%s/entry %03d.txt", $dir, $k)) or die;
          print $out substr($pool, int(rand(length($pool) - $size)), $size);
          close($out);
        }
      }
    }' entries.part "$tree/large file.bin"
  mv entries.part entries
}

make_audio_disc() {
  local seconds=$1
  sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw audio.bin \
    synth "$seconds" sine 220-880 synth "$seconds" pinknoise mix 2>/dev/null
  local frames=$(($(stat -c %s audio.bin) / 2352))
  truncate -s $((frames * 2352)) audio.bin
  index() { printf '%02d:%02d:%02d' $(($1 / 4500)) $(($1 / 75 % 60)) $(($1 % 75)); }
  printf 'FILE "audio.bin" BINARY\n' >audio.cue
  for t in 0 1 2; do
    printf '  TRACK %02d AUDIO\n    INDEX 01 %s\n' $((t + 1)) "$(index $((frames * t / 3)))" >>audio.cue
  done
}
