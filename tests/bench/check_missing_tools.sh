#!/bin/sh
# Runs each benchmark script of the project ($1) with a PATH that holds only bash and dirname, as
# on a machine without the tools the scripts measure against: each must stop at once with exit
# code 1 and say which tools it lacks and how to install them, before it makes or runs anything.
set -u
root=$1
fail() { echo "FAILED: $*"; exit 1; }
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
for tool in bash dirname; do
  path=$(command -v "$tool") || { echo "$tool is not installed"; exit 77; }
  ln -s "$path" "$tools/$tool"
done
checks=0
while read -r script needs; do
  err=$(PATH=$tools "$root/$script" 2>&1 >/dev/null)
  status=$?
  [ $status -eq 1 ] || fail "$script: exit code $status, standard error: $err"
  printf '%s\n' "$err" | grep -q "needs $needs, which this machine lacks" ||
    fail "$script does not name $needs: $err"
  printf '%s\n' "$err" | grep -q "sudo apt-get install $needs" ||
    fail "$script does not say how to install $needs: $err"
  checks=$((checks + 1))
done <<'SCRIPTS'
bench/lintar/run.sh hyperfine gawk mawk
bench/dendrow/run.sh gdu
bench/console/throttle.sh tmux
SCRIPTS
[ $checks -eq 3 ] || fail "only $checks scripts checked"
echo "every benchmark script names the tools it lacks"
