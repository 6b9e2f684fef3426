#!/usr/bin/env bash
# Times dendrow (plain mode, output to a file) against `du -s --apparent-size -b` and
# `find -type f -printf '%s\n'` on the same warm tree of 100000 files in 5050 directories,
# checks dendrow's file count, directory count and bytes against find's, and prints the ratios;
# a bare C loop of openat, getdents64 and fstatat (walk_floor.c) shows the floor on this host.
#   bench/dendrow/run.sh [repetitions]      (default 7; the median of each is compared)
# DENDROW_BENCH_TREE=DIR keeps the tree in DIR between runs (it is made when missing).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
reps="${1:-7}"

cmake -S "$repo" -B "$repo/build" >/dev/null
cmake --build "$repo/build" --target dendrow -j8 >/dev/null
dendrow="$repo/build/bin/dendrow"

keep_tree="${DENDROW_BENCH_TREE:-}"
tree="${keep_tree:-$(mktemp -d /tmp/dendrow_bench.XXXXXX)}"
work="$(mktemp -d /tmp/dendrow_bench_out.XXXXXX)"
cleanup() {
  rm -rf "$work"
  if [ -z "$keep_tree" ]; then rm -rf "$tree"; fi
}
trap cleanup EXIT

if [ ! -d "$tree/Top00" ]; then
  echo "making the tree in $tree ..."
  mkdir -p "$tree"
  python3 "$here/make_tree.py" "$tree" 50 100 20
fi

run_dendrow() { VORN_DRIVE_D="$tree" "$dendrow" 'D:\' </dev/null >"$work/dendrow.txt"; }
run_du() { du -s --apparent-size -b "$tree" >"$work/du.txt"; }
run_find() { find "$tree" -type f -printf '%s\n' >"$work/find.txt"; }
cc -O2 -o "$work/walk_floor" "$here/walk_floor.c"
run_floor() { "$work/walk_floor" "$tree" >"$work/floor.txt"; }

tools=(dendrow du find floor)
# Warm the caches the same way for all of them.
for t in "${tools[@]}"; do "run_$t"; done

# Each repetition runs every tool once, so that drift in the machine's load hits them alike.
declare -A times
for ((i = 0; i < reps; i++)); do
  for t in "${tools[@]}"; do
    start=$(date +%s%N)
    "run_$t"
    end=$(date +%s%N)
    times[$t]+="$(((end - start) / 1000)) "
  done
done
median_ms() {
  tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n |
    awk '{a[NR] = $1} END {printf "%.1f", a[int((NR + 1) / 2)] / 1000}'
}
d_ms=$(median_ms dendrow)
u_ms=$(median_ms du)
f_ms=$(median_ms find)
c_ms=$(median_ms floor)

# Check dendrow's totals against find's.
found=$(grep ' Found: ' "$work/dendrow.txt")
d_files=$(sed -E 's/^ Found: *([0-9]+) files.*/\1/' <<<"$found")
d_dirs=$(sed -E 's/.* files, ([0-9]+) dirs.*/\1/' <<<"$found")
d_bytes=$(sed -E 's/.*dirs; *([0-9]+) B .*/\1/' <<<"$found")
f_files=$(wc -l <"$work/find.txt")
f_bytes=$(awk '{s += $1} END {printf "%d", s}' "$work/find.txt")
f_dirs=$(find "$tree" -mindepth 1 -type d | wc -l)
status=0
if [ "$d_files" != "$f_files" ] || [ "$d_bytes" != "$f_bytes" ] || [ "$d_dirs" != "$f_dirs" ]; then
  echo "MISMATCH: dendrow $d_files files, $d_dirs dirs, $d_bytes B; find $f_files files, $f_dirs dirs, $f_bytes B"
  status=1
else
  echo "totals agree with find: $d_files files, $d_dirs dirs, $d_bytes B"
fi

echo "median of $reps runs: dendrow $d_ms ms, du $u_ms ms, find $f_ms ms, C loop $c_ms ms"
awk -v d="$d_ms" -v u="$u_ms" -v f="$f_ms" -v c="$c_ms" 'BEGIN {
  printf "dendrow/du = %.2f, dendrow/find = %.2f (below 1: dendrow is faster), dendrow/C loop = %.2f\n", d / u, d / f, d / c
  if (d > u) { print "dendrow is SLOWER than du"; exit 1 }
  print "dendrow is at least as fast as du"
}' || status=1
exit $status
