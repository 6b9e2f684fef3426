#!/bin/sh
# Lists the tests of the build given as $2 (with the ctest given as $1) and fails on any name
# that is not Suite.Test, optionally with an instantiation prefix and a case name
# (Keyboard/ReadLineTable.EditsEchoesAndEnds/EnterAlone), in letters, digits and "_": a name
# made from a printed parameter (its bytes, pointers that change every run, spaces) is not.
set -u
listing=$("$1" --test-dir "$2" -N) || { echo "FAILED: ctest -N"; exit 1; }
names=$(printf '%s\n' "$listing" | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "FAILED: no tests listed"; exit 1; }
word='[A-Za-z0-9_][A-Za-z0-9_]*'
bad=$(printf '%s\n' "$names" | grep -v -x "$word\(/$word\)\{0,1\}\.$word\(/$word\)\{0,1\}")
if [ -n "$bad" ]; then
  echo "FAILED: test names that are not plain names:"
  printf '%s\n' "$bad"
  exit 1
fi
echo "$(printf '%s\n' "$names" | wc -l) test names, all plain"
