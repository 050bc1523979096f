# shellcheck shell=bash
# Sourced by the scripts: installs the Debian packages that are missing.
# Usage: ensure_packages pkg...
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # Other apt runs on the machine wait for ours, and ours for theirs.
  flock /tmp/apt.lock $sudo apt-get update -qq
  flock /tmp/apt.lock $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Stanzas of type TYPE (deb-src, or deb for binary packages) for the
# machine's Debian sources (deb822 and one-line forms) of this release; with
# an architecture, binary stanzas of that architecture only.
# Usage: debian_stanzas TYPE [ARCH]
debian_stanzas() {
  local type=$1 arch_line="" codename f
  [ -z "${2-}" ] || arch_line="Architectures: $2"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk -v cn="$codename" -v type="$type" -v arch="$arch_line" 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; suites = ""; keep = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/ || $i ~ /^Architectures:/) continue
          if ($i ~ /^Types:/) { types = $i; continue }
          if ($i ~ /^Suites:/) suites = $i
          keep = keep $i "\n"
        }
        if (types !~ /[ \t]deb([ \t]|$)/) next
        n = split(suites, s, /[ \t]+/); ok = 0
        for (j = 2; j <= n; j++) if (s[j] == cn || index(s[j], cn "-") == 1) ok = 1
        if (ok) printf "Types: %s\n%s%s\n", type, (arch == "" ? "" : arch "\n"), keep
      }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk -v cn="$codename" -v type="$type" -v arch="$arch_line" \
      '$1 == "deb" && $2 !~ /^\[/ && ($3 == cn || index($3, cn "-") == 1) {
        printf "Types: %s\n%sURIs: %s\nSuites: %s\nComponents:", type, (arch == "" ? "" : arch "\n"), $2, $3
        for (i = 4; i <= NF; i++) printf " %s", $i
        printf "\n\n"
      }' "$f"
  done
}

# Fetches Debian's source packages of this release into DIR: each .dsc with
# its tarballs, unpacked too with --unpack (which needs dpkg-dev). The
# deb-src list lives in DIR and only apt-get's options name it: other apt runs
# on the machine never see it, and nothing is left behind in /etc.
# Usage: fetch_debian_source DIR [--unpack] package[/release]...
fetch_debian_source() {
  local dir=$1 mode=(--download-only)
  shift
  if [ "${1-}" = --unpack ]; then
    mode=()
    shift
  fi
  mkdir -p "$dir"
  local list=$dir/deb-src.sources
  debian_stanzas deb-src >"$list"
  [ -s "$list" ] || { echo "no Debian sources found to mirror" >&2; return 1; }
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local only_ours=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=/nonexistent"
                   -o "APT::Get::List-Cleanup=0")
  # One lock around the index update and the fetch, so that no other apt run
  # cleans the source index away in between.
  # shellcheck disable=SC2317  # run through with_apt_lock
  index_and_fetch() {
    $sudo apt-get "${only_ours[@]}" update -qq && cd "$dir" && apt-get "${only_ours[@]}" source -qq "${mode[@]}" "$@"
  }
  with_apt_lock index_and_fetch "$@" >"$dir/apt-source.log" 2>&1 ||
    { cat "$dir/apt-source.log" >&2; return 1; }
}

# Runs the command under the machine's apt lock /tmp/apt.lock, which other apt
# runs of ours take too. It is taken through a descriptor for reading: a user
# who runs apt through sudo cannot write root's lock file.
# Usage: with_apt_lock command...
with_apt_lock() {
  [ -e /tmp/apt.lock ] || : >>/tmp/apt.lock
  ( flock 9 && "$@" ) 9</tmp/apt.lock
}

# Prints the number of parallel jobs for the builds: VOK_JOBS, which caps them
# on a shared machine, or the processor count when it is unset or empty.
# Fails with a line that says what it must be when it is anything else.
vok_jobs() {
  local jobs=${VOK_JOBS-}
  if [ -z "$jobs" ]; then
    nproc
    return 0
  fi
  # (at most five digits, so that the arithmetic cannot overflow)
  case $jobs in
    *[!0-9]* | ??????*) ;;
    *) if [ "$((10#$jobs))" -ge 1 ]; then
         echo "$((10#$jobs))"
         return 0
       fi ;;
  esac
  echo "VOK_JOBS must be a number of parallel jobs from 1 to 99999, not \"$jobs\"" >&2
  return 1
}

# Configures the host build in folder DIR with the C++ compiler CXX and the
# static libxml2, passing the other arguments on to cmake. CMake deletes a
# cache whose compiler changes, and with it the -D options of that very run
# (the static libxml2's too): a folder set up with another compiler is
# cleared first, so that the run starts afresh with all of its options.
# Usage: vok_configure DIR CXX [cmake arguments...]
vok_configure() {
  local dir=$1 cxx
  cxx=$(command -v "$2") || { echo "no C++ compiler $2 on the PATH" >&2; return 1; }
  shift 2
  local repo had
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  had=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
  if [ -n "$had" ] && [ "$had" != "$cxx" ]; then
    echo "$dir was set up with $had: configuring it afresh with $cxx"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
        -DVOK_LIBXML2_ROOT="$repo/build-deps/libxml2" "$@" >/dev/null
}

# The static libxml2 of the host builds (see libxml2.sh), in build-deps/libxml2,
# where CMakeLists.txt finds it.
ensure_libxml2() {
  local repo jobs
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  . "$repo/scripts/libxml2.sh"
  jobs=$(vok_jobs) || return 1
  echo "== libxml2 (static, host)"
  libxml2_static "$repo/build-deps/libxml2" "$repo/build-deps/libxml2-build" "$jobs"
}

# shellcheck disable=SC2034  # read by the scripts that source this file
VOK_BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
                    libxml2-dev libgtest-dev libbenchmark-dev
                    # apt-get source, for the static libxml2 (libxml2.sh)
                    dpkg-dev
                    # the tests validate the --json documents against their schema
                    python3-jsonschema
                    # the sample SDK's toolchains and the devices' runners
                    make llvm gcc-arm-linux-gnueabi g++-arm-linux-gnueabi libc6-dev-armel-cross
                    gcc-aarch64-linux-gnu g++-aarch64-linux-gnu libc6-dev-arm64-cross
                    qemu-user
                    # the completion tests' shells and terminal
                    bash-completion zsh tmux
                    # the compilation database and the tool that reads it in its test
                    # (clang-tidy also checks our sources in scripts/test)
                    bear clang-tidy
                    # scripts/test checks the scripts
                    shellcheck
                    # compiler launchers the SDK's builds can run through (and the
                    # two local distcc daemons of their tests and benchmark)
                    ccache distcc)
# building the Debian package (scripts/package) and reading its manual pages
# shellcheck disable=SC2034  # read by the scripts that source this file
VOK_PACKAGE_PACKAGES=(dpkg-dev lintian man-db)
