#!/bin/sh
# `man -l` on every manual page in the build's man directory ($1), from another directory, before
# anything is installed: each renders, with its NAME section, and without a message (a page that
# only points to another page, as ".so man1/lintar.1" does, would not resolve there). Skipped
# (exit code 77) where man is not installed.
set -u
dir=$1
fail() { echo "FAILED: $*"; exit 1; }
command -v man >/dev/null || { echo "man is not installed: pages not read"; exit 77; }
cd / || fail "cd /"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for program in brenik lintar lintar2 dendrow; do
  page="$dir/$program.1"
  [ -e "$page" ] || fail "no $page"
  text=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>"$errors") || fail "man -l $page failed"
  [ -s "$errors" ] && fail "man -l $page: $(cat "$errors")"
  echo "$text" | grep -q "^NAME" || fail "man -l $page shows no NAME section"
  echo "$text" | grep -q "$program" || fail "man -l $page does not name $program"
done
echo "every page reads with man -l"
