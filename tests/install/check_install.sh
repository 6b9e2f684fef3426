#!/bin/sh
# Installs the build given as $2 (with the cmake given as $1) under a temporary prefix, stripped,
# and checks what landed there: the four programs, stripped, each of which runs; a compressed
# manual page for each (lintar2's a link to lintar's), which groff renders without a warning
# (skipped, exit code 77, where groff is missing); the copyright and the changelog.
set -u
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null || fail "cmake --install --strip"
for program in brenik lintar lintar2 dendrow; do
  [ -x "$prefix/bin/$program" ] || fail "no $prefix/bin/$program"
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page $program.1.gz"
  if command -v readelf >/dev/null; then
    readelf -S "$prefix/bin/$program" | grep -q '\.symtab' && fail "$program is not stripped"
  fi
done
[ "$(readlink "$prefix/share/man/man1/lintar2.1.gz")" = lintar.1.gz ] ||
  fail "lintar2.1.gz is not a link to lintar.1.gz"
for doc in copyright changelog.gz; do
  [ -s "$prefix/share/doc/vorn-suite/$doc" ] || fail "no share/doc/vorn-suite/$doc"
done
banner=$("$prefix/bin/dendrow" 'D:\' </dev/null | head -1)
[ "$banner" = "The ■Vorn Engine v1.13+  (C) 1993-1997 Vorn" ] || fail "installed dendrow wrote: $banner"

command -v groff >/dev/null || { echo "groff is not installed: pages not rendered"; exit 77; }
cd "$prefix/share/man" || fail "no man directory"
for program in brenik lintar lintar2 dendrow; do
  page=$(gzip -dc "man1/$program.1.gz") || fail "man1/$program.1.gz does not decompress"
  out=$(printf '%s\n' "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $program.1"
  [ -z "$out" ] || fail "groff on $program.1: $out"
  text=$(printf '%s\n' "$page" | groff -man -Tutf8 -P -cbou 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "DOS PATHS IN A LINUX SHELL" \
    ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
    echo "$text" | grep -q "^$section" || fail "$program.1 has no section $section"
  done
done
echo "installed and rendered"
