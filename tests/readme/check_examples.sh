#!/bin/sh
# Runs the README's examples of dendrow and lintar as a user would paste them into a shell at the
# project root ($1), with the programs of the build's bin directory ($2) in place of build/bin:
# each dendrow example must name something (a scan that finds nothing would report zeros) and
# end well without a word on standard error; the lintar example must show what the README shows.
set -u
root=$1
bin=$2
fail() { echo "FAILED: $*"; exit 1; }
command -v bash >/dev/null || { echo "bash is not installed: examples not run"; exit 77; }
cd "$root" || fail "cd $root"
err=$(mktemp)
trap 'rm -f "$err" "$err.cmds"' EXIT
checked=0

# Example command lines: an indented block line, without its comment.
grep "^    build/bin/dendrow '" README.md | sed "s/^    //; s/\(.*'\) *#.*/\1/" >"$err.cmds"
while IFS= read -r example; do
  command=$(printf '%s\n' "$example" | sed "s|build/bin/|$bin/|")
  out=$(bash -c "$command" </dev/null 2>"$err") || fail "$example: exit code $?"
  [ -s "$err" ] && fail "$example: $(cat "$err")"
  printf '%s\n' "$out" | grep -q '^ Found:  *0 files, 0 dirs;' && fail "$example finds nothing"
  checked=$((checked + 1))
done <"$err.cmds"
rm -f "$err.cmds"
[ $checked -ge 2 ] || fail "only $checked dendrow examples found"

# The lintar example: the "$ build/bin/lintar" line and the screen shown below it.
example=$(sed -n 's/^    \$ \(build\/bin\/lintar .*\)/\1/p' README.md)
[ -n "$example" ] || fail "no lintar example"
shown=$(awk '/^    \$ build\/bin\/lintar /{on = 1; next} on && /^    /{print substr($0, 5); next} on {exit}' README.md)
command=$(printf '%s\n' "$example" | sed "s|build/bin/|$bin/|")
out=$(bash -c "$command" </dev/null 2>"$err") || fail "$example: exit code $?"
[ -s "$err" ] && fail "$example: $(cat "$err")"
[ "$out" = "$shown" ] || fail "$example shows:
$out
but the README shows:
$shown"
echo "$checked dendrow examples and the lintar example run as written"
