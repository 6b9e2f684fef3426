#!/bin/sh
# Makes the Debian package of the build given as $2 (with the cpack given as $1) in a temporary
# directory and runs lintian on it: it must report no error. Skipped (exit code 77) where
# lintian is not installed.
set -u
cpack=$1
build=$2
fail() { echo "FAILED: $*"; exit 1; }
command -v lintian >/dev/null || {
  echo "lintian is not installed (apt-get install lintian): the package is not checked"
  exit 77
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack -G DEB"; }
set -- "$out"/*.deb
[ -f "$1" ] || fail "cpack made no package"
# Every tag is shown; an error (or lintian failing to run) gives a status other than 0. Its
# temporary files go into the directory above, which lintian does not always clean up itself.
report=$(TMPDIR="$out" lintian --fail-on error --info --display-info "$1" 2>&1)
status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges'
[ $status -eq 0 ] || fail "lintian finds errors in $(basename "$1") (exit code $status)"
echo "$(basename "$1"): no lintian error"
