#!/usr/bin/env bash
# The Debian package on this machine: builds it (scripts/package, which also
# runs lintian), installs it with dpkg -i, builds a copy of examples/hello as
# an ordinary user through /usr/bin/vok_make for the host and for armel and
# runs both programs, then purges the package and checks that nothing of it
# is left but the user's own data folder.
# Usage: package_test.sh <source folder> <work folder>
# Needs root (as in CI) or passwordless sudo; exits 77 (skipped) otherwise, or
# when the package is installed already (it would be purged).
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with status $?"' ERR
src=$(realpath "$1")
work=$(realpath -m "$2")
name=zavri-sdk
inst=/opt/zavri-sdk/tools/vok
user=vok-package-test

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "SKIP: installing a package needs root or passwordless sudo"
  exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }
# dpkg refuses to wait for its lock: other package work on the machine goes
# through this lock too.
dpkg_locked() { "${as_root[@]}" flock -w 600 /tmp/apt.lock dpkg "$@"; }

# One package test on the machine at a time, whichever checkout runs it.
exec 9>/tmp/vok-package-test.lock
flock -w 3600 9 || fail "another package test held /tmp/vok-package-test.lock for an hour"

# Set while this test has the package installed: a run killed before its
# cleanup leaves it, and the next run purges what that run installed.
marker=/tmp/vok-package-test.installed
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok installed'; then
  if [ -f "$marker" ]; then
    dpkg_locked --purge "$name" >/dev/null
  else
    echo "SKIP: $name is installed on this machine; this test would purge it"
    exit 77
  fi
fi
rm -f "$marker"

mkdir -p "$work"
tmp=$(mktemp -d /tmp/vok-package-test.XXXXXX)
chmod 755 "$tmp"
installed=0
made_user=0
cleanup() {
  local rc=$?
  set +e
  [ "$installed" -eq 1 ] && dpkg_locked --purge "$name" >/dev/null && rm -f "$marker"
  [ "$made_user" -eq 1 ] && "${as_root[@]}" userdel "$user"
  "${as_root[@]}" rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

echo "== build the package"
rm -f "$work"/deb/*.deb
"$src/scripts/package" "$work/deb" | tail -n 3
deb=$(ls "$work"/deb/${name}_*.deb)

echo "== the ordinary user"
home=$tmp/home
if [ ${#as_root[@]} -eq 0 ]; then
  # A leftover of a run that was killed before its cleanup.
  getent passwd "$user" >/dev/null && userdel "$user"
  useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
  made_user=1
  mkdir "$home"
  run_user() { runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C "$@"; }
else
  user=$(id -un)  # not root already: the user running the test
  mkdir "$home"
  run_user() { env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C "$@"; }
fi
cp -R "$src/examples/hello" "$home/hello"
rm -rf "$home/hello/Debug" && mkdir "$home/hello/Debug"
"${as_root[@]}" chown -R "$user:" "$home"

echo "== dpkg -i"
touch "$marker"
installed=1
dpkg_locked -i "$deb" >/dev/null
[ "$(readlink -f /usr/bin/vok_make)" = "$inst/bin/vok_make" ] || fail "/usr/bin/vok_make does not lead to $inst"
[ "$(man -w vok_make)" = /usr/share/man/man1/vok_make.1.gz ] || fail "man finds no vok_make page"
for page in vok_make vok; do
  text=$(MANWIDTH=80 man "$page" 2>/dev/null) || fail "man $page failed"
  grep -q '^EXIT STATUS' <<<"$text" || fail "man $page shows no page"
  grep -q /usr/share/doc/zavri-sdk/user-guide.md <<<"$text" || fail "man $page does not point to the user guide"
done
for f in doc/user-guide.md doc/sdk-guide.md doc/install.md schema/vok.schema.json; do
  cmp -s "/usr/share/doc/$name/${f#*/}" "$src/$f" || fail "the package lacks /usr/share/doc/$name/${f#*/}"
done
# Root may write the installation: its settings and targets stay there.
"${as_root[@]}" /usr/bin/vok create -root zavri-1.0-host.core -tool gcc-12-host.app shared-host
[ -f "$inst/plugins/shared-host.xml" ] || fail "root's target is not in the installation"
snapshot() { find "$inst" -printf '%p %s %T@\n' | LC_ALL=C sort; }
before=$(snapshot)

echo "== build examples/hello as $user"
host=$(uname -m)
want="Hello from org.zavri.sample.hello"
cd "$home/hello/Debug"
run_user /usr/bin/vok_make -v 1.0 -a "$host" -t GCC-12 -p app all
run_user /usr/bin/vok_make -v 1.0 -a armel -t GCC-12 -p app all -j2
out=$(run_user "./zavri-1.0-host.core_gcc-12-host.app/hello")
grep -qx "$want ($host, Debug build, assertions on)" <<<"$out" || fail "host program printed: $out"
out=$(run_user qemu-arm -L /usr/arm-linux-gnueabi ./zavri-1.0-device.core_gcc-12-armel.app/hello)
grep -qx "$want (armel, Debug build, assertions on)" <<<"$out" || fail "armel program printed: $out"
cd /

echo "== the user's targets are the user's, root's are shared"
data=$home/.local/share/zavri-sdk-data
targets=$(run_user /usr/bin/vok list target)
for t in shared-host "zavri-1.0-host.core_gcc-12-host.app" "zavri-1.0-device.core_gcc-12-armel.app"; do
  grep -qx "$t" <<<"$targets" || fail "the user's list lacks $t: $targets"
done
found=$(find "$data" -name 'zavri-1.0-*.xml' | wc -l)
[ "$found" -eq 2 ] || fail "expected the user's 2 targets in $data, found $found"
if run_user /usr/bin/vok remove shared-host; then fail "the user removed root's target"; fi
[ -f "$inst/plugins/shared-host.xml" ] || fail "root's target is gone"
changed=$(diff <(printf '%s\n' "$before") <(snapshot)) || fail "the user's runs changed the installation: $changed"

echo "== purge"
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||')
dpkg_locked --purge "$name" >/dev/null
installed=0
rm -f "$marker"
for f in $files; do
  case $f in */) continue ;; esac  # folders: other packages may share them; /opt/zavri-sdk below
  if [ -e "$f" ] || [ -L "$f" ]; then fail "left after purge: $f"; fi
done
[ ! -e /opt/zavri-sdk ] || fail "left after purge: $(find /opt/zavri-sdk | head -n 5)"
# Whatever the user's runs wrote outside their home (script files, a shared
# data folder) would be owned by the user made for this test. Other tests
# come and go in /tmp meanwhile, so find's complaints about them are no fault.
if [ "$made_user" -eq 1 ]; then
  stray=$({ find /opt /tmp /var/tmp -xdev -user "$user" ! -path "$tmp" ! -path "$tmp/*" -print 2>/dev/null || true; } |
          head -n 5)
  [ -z "$stray" ] || fail "the user's runs left: $stray"
fi
echo "package installed, built for the host and armel as $user, and purged without a trace"
