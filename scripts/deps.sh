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

# The static libxml2 of the host builds (see libxml2.sh), in build-deps/libxml2,
# where CMakeLists.txt finds it.
ensure_libxml2() {
  local repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  . "$repo/scripts/libxml2.sh"
  local jobs=${VOK_JOBS:-$(nproc)}
  echo "== libxml2 (static, host)"
  libxml2_static "$repo/build-deps/libxml2" "$repo/build-deps/libxml2-build" "$jobs"
}

VOK_BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
                    libxml2-dev libgtest-dev libbenchmark-dev
                    # apt-get source, for the static libxml2 (libxml2.sh)
                    dpkg-dev
                    # the sample SDK's toolchains and the armel device's runner
                    make llvm gcc-arm-linux-gnueabi libc6-dev-armel-cross qemu-user)
# building the Debian package (scripts/package) and reading its manual pages
VOK_PACKAGE_PACKAGES=(dpkg-dev lintian man-db)
