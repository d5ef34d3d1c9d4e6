#!/usr/bin/env bash
# Checks the suite as a distribution would ship it, from the build tree $1 (default build/, or
# $GRELM_BUILD_DIR; scripts/build-deb.sh brings it up to date): installed into a temporary prefix
# and run from there with the build tree out of reach, and its Debian packages, checked by lintian,
# installed into a clean system root and run from there. Both get the same smoke test (grelm
# install, grelm-ios, grelm insert, a read through the mount); then the library's interface
# (pkg-config, exported symbols), the desktop files, the manual pages, the shell completion and
# the systemd user unit.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-${GRELM_BUILD_DIR:-$top/build}}")"
work="$(mktemp -d)"
# The build tree is moved here while the installed suite runs, and back when the check ends.
hidden="$build.out-of-reach"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2> /dev/null && wait "$host_pid" 2> /dev/null; fi
  if [ -d "$hidden" ] && [ ! -e "$build" ]; then mv "$hidden" "$build"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-install: FAIL: $*" >&2
  exit 1
}
step() { echo "check-install: $*"; }

step "the Debian packages and an installation into a prefix from $build"
mkdir "$work/packages"
"$top/scripts/build-deb.sh" "$build" | xargs cp -t "$work/packages"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
[ ! -e "$hidden" ] || fail "$hidden is in the way of moving the build tree out of reach"
mv "$build" "$hidden"

# The smoke test of an installed tree: $1 is its usr folder (bin/, lib/, share/ inside).
smoke() {
  local usr="$1" name="$2"
  local bin="$usr/bin"
  export GRELM_SYSROOT="$work/sysroot-$name"
  unset GRELM_SHELL XDG_RUNTIME_DIR
  local pdr
  pdr="$(find "$usr/lib" -name GRELM98.PDR)"
  "$bin/grelm" install > /dev/null
  cmp "$pdr" "$GRELM_SYSROOT/WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR" ||
    fail "$name: grelm install did not copy the installed driver"
  cmp "$(dirname "$pdr")/libwnaspi32.so" "$GRELM_SYSROOT/WINDOWS/SYSTEM/libwnaspi32.so" ||
    fail "$name: grelm install did not place the installed ASPI module"
  grep -qF 'Software\Tessal\GrelmCD' "$GRELM_SYSROOT/WINDOWS/SYSTEM.reg" ||
    fail "$name: the installed regedit did not import GRELM98.REG"
  "$bin/grelm" need 1 > /dev/null
  mkdir -p "$work/src-$name/folder"
  head -c 100000 /dev/urandom > "$work/src-$name/folder/data.bin"
  "$bin/grelm" mkiso "$work/src-$name" "$work/$name.gmd" --compress > /dev/null
  "$bin/grelm-ios" 2> "$work/$name-host.log" &
  host_pid=$!
  for _ in $(seq 100); do
    [ -S "$GRELM_SYSROOT/devices/GRELM98" ] && break
    sleep 0.1
  done
  local letter
  letter="$("$bin/grelm" drives | awk '$2 == "virtual" { print substr($1, 1, 1); exit }')"
  [ -n "$letter" ] || fail "$name: the installed host shows no virtual drive: $(cat "$work/$name-host.log")"
  "$bin/grelm" insert "$letter" "$work/$name.gmd" > /dev/null
  cmp "$work/src-$name/folder/data.bin" "$GRELM_SYSROOT/drives/$letter/folder/data.bin" ||
    fail "$name: the file read through the mount differs"
  "$bin/grelm" eject "$letter" > /dev/null
  kill "$host_pid"
  wait "$host_pid" || fail "$name: the installed host did not stop cleanly"
  host_pid=""
  step "$name: install, host, insert and a read through drive $letter: OK"
}

smoke "$prefix" prefix

step "an installation that describes its own prefix"
pc_dir="$(dirname "$(find "$prefix" -name grelmcore.pc)")"
[ "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=includedir grelmcore)" -ef "$prefix/include" ] ||
  fail "grelmcore.pc of the prefix names another include folder"
grep -qx "ExecStart=$prefix/bin/grelm-ios" "$prefix/lib/systemd/user/grelm-ios.service" ||
  fail "the prefix's unit starts $(grep ExecStart "$prefix/lib/systemd/user/grelm-ios.service")"
# Every search path an installed ELF file carries is a folder of the installation; an empty entry
# would make the loader search the current folder.
while IFS= read -r elf; do
  runpath="$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  [ -z "$runpath" ] && continue
  IFS=: read -ra entries <<< "$runpath:"
  for entry in "${entries[@]}"; do
    [ -n "$entry" ] || fail "$elf has an empty RUNPATH entry: $runpath"
    folder="${entry/\$ORIGIN/$(dirname "$elf")}"
    [ -f "$folder/libgrelmcore.so.1" ] || fail "$elf has a RUNPATH entry without the library: $entry"
  done
done < <(find "$prefix" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)

step "lintian --pedantic on the Debian packages"
# One call: lintian takes a while to start.
lintian --pedantic --fail-on error,warning "$work"/packages/*.deb > "$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"

step "the Debian packages in a clean system root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
# The clean root holds none of the libraries the packages depend on; the host machine's do.
# The root is the check's own folder, so dpkg installs into it for any user (with the system
# programs it runs on its PATH).
debs=("$work"/packages/libgrelmcore1_*.deb "$work"/packages/libgrelmcore-dev_*.deb
  "$work"/packages/grelmcd_*.deb)
PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --force-depends --force-script-chrootless \
  --force-not-root -i "${debs[@]}" > "$work/dpkg.log" 2>&1 ||
  fail "dpkg: $(cat "$work/dpkg.log")"
libdir="$(dirname "$(find "$root/usr/lib" -name libgrelmcore.so.1)")"
while read -r package file; do
  dpkg --root="$root" -L "$package" | grep -qx "$file" || fail "$package does not own $file"
done << OWNED
grelmcd /usr/bin/grelm
libgrelmcore1 ${libdir#"$root"}/libgrelmcore.so.1
libgrelmcore-dev ${libdir#"$root"}/pkgconfig/grelmcore.pc
OWNED
# No search path of their own: the programs find the library where the root's loader looks.
export LD_LIBRARY_PATH="$libdir"
smoke "$root/usr" package

step "the library's interface"
other="$(nm -D --defined-only "$libdir/libgrelmcore.so.1" | awk '$3 !~ /^gm_/')"
[ -z "$other" ] || fail "the library exports more than gm_ functions: $other"
cat > "$work/uses_grelmcore.c" << 'PROGRAM'
#include <grelmcore/grelmcore.h>
#include <grelmcore/grelmcore_tools.h>
#include <stdio.h>
int main(int argc, char** argv) {
  int32_t is_protected = 0;
  if (gm_available_cores() == 0) return 1;
  int valid = argc > 1 && gm_valid_image(argv[1], &is_protected);
  printf("%d %d\n", valid, is_protected);
  return 0;
}
PROGRAM
flags="$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs grelmcore)"
# shellcheck disable=SC2086
cc -o "$work/uses_grelmcore" "$work/uses_grelmcore.c" $flags -Wl,-rpath,"$libdir"
[ "$("$work/uses_grelmcore" "$work/package.gmd")" = "1 0" ] ||
  fail "a program built with pkg-config does not see a valid image"
[ "$("$work/uses_grelmcore" "$work/uses_grelmcore.c")" = "0 0" ] ||
  fail "a program built with pkg-config takes a C file for an image"

# The same program through the CMake package.
mkdir "$work/cmake-user"
cp "$work/uses_grelmcore.c" "$work/cmake-user/"
cat > "$work/cmake-user/CMakeLists.txt" << 'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(uses_grelmcore C)
find_package(Grelmcore 1 REQUIRED)
add_executable(uses_grelmcore uses_grelmcore.c)
target_link_libraries(uses_grelmcore PRIVATE Grelmcore::grelmcore)
PROJECT
cmake -S "$work/cmake-user" -B "$work/cmake-user/build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/cmake-user/build" > /dev/null
[ "$("$work/cmake-user/build/uses_grelmcore" "$work/prefix.gmd")" = "1 0" ] ||
  fail "a program built with find_package(Grelmcore) does not see a valid image"

step "desktop integration"
share="$root/usr/share"
desktop-file-validate "$share/applications/grelmdesk.desktop"
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$share/mime/packages/grelmcd.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"
: > "$work/x.gmd"
[ "$(cd "$work" && xdg-mime query filetype x.gmd)" = application/x-grelm-image ] ||
  fail "x.gmd is not application/x-grelm-image"
cp "$work/package.gmd" "$work/no-extension"
[ "$(xdg-mime query filetype "$work/no-extension")" = application/x-grelm-image ] ||
  fail "an image without its extension is not known by its magic"
[ -f "$share/icons/hicolor/scalable/apps/grelmcd.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x$size/apps/grelmcd.png"
  [ "$(file -b "$png" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] ||
    fail "icon $png: $(file -b "$png")"
done

step "manual pages, help and completion"
for page in "$share"/man/man1/*.1.gz; do
  man -l --warnings=w "$page" > /dev/null 2> "$work/man.err"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  [ "$(man -l "$page" 2> /dev/null | wc -l)" -gt 20 ] || fail "man -l $page renders no page"
done
grelm="$root/usr/bin/grelm"
"$grelm" help insert | grep -q '^Usage: grelm insert LETTER IMAGE' || fail "grelm help insert"
"$grelm" --version | grep -q '^grelm (Grelm CD 2002) ' || fail "grelm --version"
completion="$(
  # shellcheck disable=SC1091
  . "$share/bash-completion/completions/grelm"
  COMP_WORDS=(grelm ins)
  COMP_CWORD=1
  _grelm
  echo "${COMPREPLY[*]}"
  COMP_WORDS=(grelm rip E out --mo)
  COMP_CWORD=4
  _grelm
  echo "${COMPREPLY[*]}"
  # The letters come from "grelm drives": here a listing of each class.
  grelm() {
    printf '%s\n' "Drive  Class    Image      Mount point" "C:     other    -          /" \
      "D:     CD-ROM   -          /media/cdrom" "E:     virtual  (empty)    /drives/E" \
      "F:     virtual  disc.gmd   /drives/F"
  }
  COMP_WORDS=(grelm insert "")
  COMP_CWORD=2
  _grelm
  echo "${COMPREPLY[*]}"
  COMP_WORDS=(grelm toc "")
  _grelm
  echo "${COMPREPLY[*]}"
)"
[ "$completion" = "$(printf 'install insert\n--mode\nE F\nC D E F')" ] ||
  fail "completion gave: $completion"

step "the host's systemd user unit"
unit="$root/usr/lib/systemd/user/grelm-ios.service"
grep -qx "ExecStart=/usr/bin/grelm-ios" "$unit" || fail "the unit starts $(grep ExecStart "$unit")"
# verify checks that the program exists: point it at the clean root's copy.
mkdir "$work/unit"
sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" > "$work/unit/grelm-ios.service"
systemd-analyze verify --man=no "$work/unit/grelm-ios.service"
step "all checks passed"
