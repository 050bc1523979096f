# shellcheck shell=bash
# Sourced by the scripts: libxml2 built from Debian's own source package, as a
# static library without ICU, zlib, lzma or network code, for the host and for
# the Windows cross build alike. The source is fetched once (apt-get source,
# through a deb-src list of our own that never enters /etc/apt) into
# build-deps/src and unpacked there; each build is cached in its prefix with a
# stamp of the options it was built with, and rebuilt when they change.
#
# Usage: libxml2_static <prefix> <work folder> <jobs> [extra cmake arguments...]
# Needs dpkg-dev (apt-get source unpacks with dpkg-source) and cmake, ninja;
# sourced after deps.sh (fetch_debian_source).

libxml2_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
libxml2_src_cache=$libxml2_repo/build-deps/src

# Prints the folder of the unpacked source, fetching it first when missing.
libxml2_source() {
  local dir
  dir=$(find "$libxml2_src_cache" -maxdepth 1 -mindepth 1 -type d -name 'libxml2-*' 2>/dev/null | head -n 1)
  if [ -n "$dir" ] && [ -e "$dir/.complete" ]; then
    echo "$dir"
    return 0
  fi
  local fetch=$libxml2_repo/build-deps/fetch.$$
  rm -rf "$libxml2_src_cache" "$fetch" && mkdir -p "$fetch"
  fetch_debian_source "$fetch" --unpack libxml2 || return 1
  dir=$(find "$fetch" -maxdepth 1 -mindepth 1 -type d -name 'libxml2-*' | head -n 1)
  [ -n "$dir" ] || { echo "libxml2 source not unpacked" >&2; return 1; }
  mkdir -p "$libxml2_src_cache"
  mv "$dir" "$libxml2_src_cache/"
  rm -rf "$fetch"
  dir=$libxml2_src_cache/$(basename "$dir")
  touch "$dir/.complete"
  echo "$dir"
}

libxml2_static() {
  local prefix=$1 work=$2 jobs=$3
  shift 3
  local options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
                 -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF
                 -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF
                 -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_MODULES=OFF
                 "$@")
  local stamp="${options[*]}"
  if [ -e "$prefix/lib/libxml2.a" ] && [ "$(cat "$prefix/.options" 2>/dev/null)" = "$stamp" ]; then
    echo "   cached in $prefix"
    return 0
  fi
  local src
  src=$(libxml2_source) || return 1
  rm -rf "$prefix" "$work"
  mkdir -p "$(dirname "$work")"
  local log=$work.log
  { cmake -S "$src" -B "$work" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" &&
    cmake --build "$work" -j "$jobs" &&
    cmake --install "$work"; } >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; return 1; }
  printf '%s\n' "$stamp" >"$prefix/.options"
  rm -rf "$work" "$log"
  echo "   built into $prefix"
}
