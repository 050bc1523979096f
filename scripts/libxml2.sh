# Sourced by the scripts: libxml2 built from Debian's own source package, as a
# static library without ICU, zlib, lzma or network code, for the host and for
# the Windows cross build alike. The source is fetched once (apt-get source,
# through a deb-src list of our own that never enters /etc/apt) into
# build-deps/src and unpacked there; each build is cached in its prefix with a
# stamp of the options it was built with, and rebuilt when they change.
#
# Usage: libxml2_static <prefix> <work folder> <jobs> [extra cmake arguments...]
# Needs dpkg-dev (apt-get source unpacks with dpkg-source) and cmake, ninja.

libxml2_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
libxml2_src_cache=$libxml2_repo/build-deps/src

# deb-src stanzas for the machine's Debian sources (deb822 and one-line forms)
# of this release.
libxml2_debian_src_stanzas() {
  local codename f
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk -v cn="$codename" 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; suites = ""; keep = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) { types = $i; continue }
          if ($i ~ /^Suites:/) suites = $i
          keep = keep $i "\n"
        }
        if (types !~ /[ \t]deb([ \t]|$)/) next
        n = split(suites, s, /[ \t]+/); ok = 0
        for (j = 2; j <= n; j++) if (s[j] == cn || index(s[j], cn "-") == 1) ok = 1
        if (ok) printf "Types: deb-src\n%s\n", keep
      }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk -v cn="$codename" '$1 == "deb" && $2 !~ /^\[/ && ($3 == cn || index($3, cn "-") == 1) {
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3
        for (i = 4; i <= NF; i++) printf " %s", $i
        printf "\n\n"
      }' "$f"
  done
}

# Prints the folder of the unpacked source, fetching it first when missing.
libxml2_source() {
  local dir
  dir=$(find "$libxml2_src_cache" -maxdepth 1 -mindepth 1 -type d -name 'libxml2-*' 2>/dev/null | head -n 1)
  if [ -n "$dir" ] && [ -e "$dir/.complete" ]; then
    echo "$dir"
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local fetch=$libxml2_repo/build-deps/fetch.$$
  rm -rf "$libxml2_src_cache" "$fetch" && mkdir -p "$fetch"
  # The list lives in our own folder and only apt-get's options name it: other
  # apt runs on the machine never see it, and nothing is left behind in /etc.
  local list=$fetch/deb-src.sources
  libxml2_debian_src_stanzas >"$list"
  [ -s "$list" ] || { echo "no Debian sources found to mirror" >&2; return 1; }
  local only_ours=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=/nonexistent"
                   -o "APT::Get::List-Cleanup=0")
  # One lock around the index update and the fetch, so that no other apt run
  # cleans the source index away in between.
  ( flock 9
    $sudo apt-get "${only_ours[@]}" update -qq &&
      cd "$fetch" && apt-get "${only_ours[@]}" source -qq libxml2 ) \
    9>/tmp/apt.lock >"$fetch/apt-source.log" 2>&1 ||
    { cat "$fetch/apt-source.log" >&2; return 1; }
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
