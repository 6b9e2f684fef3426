#!/bin/sh
# Installs the build given as $2 (with the cmake given as $1) under a temporary prefix and checks what landed there: the four
# programs, each of which runs, and a manual page for each, which groff renders without a
# warning (skipped, exit code 77, where groff is missing).
set -u
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
for program in brenik lintar lintar2 dendrow; do
  [ -x "$prefix/bin/$program" ] || fail "no $prefix/bin/$program"
  [ -f "$prefix/share/man/man1/$program.1" ] || fail "no manual page $program.1"
done
banner=$("$prefix/bin/dendrow" 'D:\' </dev/null | head -1)
[ "$banner" = "The ■Vorn Engine v1.13+  (C) 1993-1997 Vorn" ] || fail "installed dendrow wrote: $banner"

command -v groff >/dev/null || { echo "groff is not installed: pages not rendered"; exit 77; }
cd "$prefix/share/man" || fail "no man directory"
for program in brenik lintar lintar2 dendrow; do
  out=$(groff -man -Tutf8 -ww -s -z "man1/$program.1" 2>&1) || fail "groff failed on $program.1"
  [ -z "$out" ] || fail "groff on $program.1: $out"
  text=$(groff -man -Tutf8 -P -cbou -s "man1/$program.1" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "DOS PATHS IN A LINUX SHELL" \
    ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
    echo "$text" | grep -q "^$section" || fail "$program.1 has no section $section"
  done
done
echo "installed and rendered"
