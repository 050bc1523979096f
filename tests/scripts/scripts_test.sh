#!/usr/bin/env bash
# The scripts' shared helpers (scripts/deps.sh).
#   scripts_test.sh <source folder> <work folder> Jobs
#     VOK_JOBS: what vok_jobs accepts and what it refuses, with its one line.
#   scripts_test.sh <source folder> <work folder> Configure
#     A plain configure without the static libxml2 says so and links the
#     commands with the system's shared libxml2; vok_configure then keeps the
#     static libxml2 in a folder that another compiler had set up.
#     Skipped (77) without build-deps/libxml2 or clang++.
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with status $?"' ERR
src=$(realpath "$1")
work=$(realpath -m "$2")
fail() { echo "FAIL: $*"; exit 1; }
. "$src/scripts/deps.sh"

case $3 in
Jobs)
  ok=(3:3 1:1 99999:99999 007:7)
  for case in "${ok[@]}"; do
    got=$(VOK_JOBS=${case%%:*} vok_jobs) || fail "VOK_JOBS=${case%%:*} refused"
    [ "$got" = "${case#*:}" ] || fail "VOK_JOBS=${case%%:*} gave $got"
  done
  for unset_or_empty in unset ""; do
    if [ "$unset_or_empty" = unset ]; then got=$(unset VOK_JOBS; vok_jobs); else got=$(VOK_JOBS= vok_jobs); fi
    [ "$got" = "$(nproc)" ] || fail "VOK_JOBS $unset_or_empty gave $got, not the processor count"
  done
  for bad in abc 0 00 -1 2x " 3" 3.5 100000 99999999999999999999; do
    if err=$(VOK_JOBS=$bad vok_jobs 2>&1 >/dev/null); then fail "VOK_JOBS=\"$bad\" accepted"; fi
    [ "$err" = "VOK_JOBS must be a number of parallel jobs from 1 to 99999, not \"$bad\"" ] ||
      fail "VOK_JOBS=\"$bad\" said: $err"
  done
  # The scripts stop on it before any work.
  out=$(VOK_JOBS=abc bash "$src/scripts/test" 2>&1) && fail "scripts/test ran with VOK_JOBS=abc"
  [ "$out" = "VOK_JOBS must be a number of parallel jobs from 1 to 99999, not \"abc\"" ] ||
    fail "scripts/test with VOK_JOBS=abc printed: $out"
  ;;
Configure)
  [ -e "$src/build-deps/libxml2/lib/libxml2.a" ] || { echo "SKIP: no build-deps/libxml2"; exit 77; }
  command -v clang++ >/dev/null || { echo "SKIP: no clang++"; exit 77; }
  dir=$work/build
  rm -rf "$work"
  mkdir -p "$work"
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVOK_TESTS=OFF >"$work/plain.log" 2>&1 ||
    { cat "$work/plain.log"; fail "plain configure"; }
  grep -c '^libxml2: the system.s' "$work/plain.log" | grep -qx 1 ||
    { cat "$work/plain.log"; fail "no one line about the system's libxml2"; }
  grep -q '^libxml2: the system.s, linked dynamically: no VOK_LIBXML2_ROOT' "$work/plain.log" || fail "not said: dynamically"
  # vok_make's link line: the shared libxml2, not a static command.
  link=$(grep -A3 '^build bin/vok_make:' "$dir/build.ninja")
  grep -q 'libxml2\.so' <<<"$link" || fail "vok_make does not link the shared libxml2: $link"
  ! grep -q -- '-static' <<<"$link" || fail "vok_make is linked statically: $link"

  # The folder set up with clang++, configured by the scripts with g++.
  out=$(vok_configure "$dir" g++ -DVOK_TESTS=OFF 2>&1) || { echo "$out"; fail "vok_configure"; }
  grep -q "was set up with .*clang++: configuring it afresh" <<<"$out" || fail "not said: afresh ($out)"
  ! grep -q '^libxml2: the system' <<<"$out" || fail "the static libxml2 was lost: $out"
  grep -qx "VOK_LIBXML2_ROOT:PATH=$src/build-deps/libxml2" "$dir/CMakeCache.txt" || fail "root not in the cache"
  grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$(command -v g++)" "$dir/CMakeCache.txt" || fail "compiler not g++"
  link=$(grep -A3 '^build bin/vok_make:' "$dir/build.ninja")
  grep -q 'build-deps/libxml2/lib/libxml2\.a' <<<"$link" || fail "vok_make does not link the static libxml2: $link"
  grep -q -- '-static' <<<"$link" || fail "vok_make is not static: $link"
  rm -rf "$work"
  ;;
*) fail "unknown case $3" ;;
esac
echo "PASS"
