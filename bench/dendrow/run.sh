#!/usr/bin/env bash
# Times dendrow (plain mode, output to a file) against `gdu -n -s -a -p` (a parallel walker),
# `du -s --apparent-size -b` and `find -type f -printf '%s\n'` on two warm trees: 100000 files
# in 5000 directories up to 8 deep, and 1000000 empty files in 1000 directories. Checks
# dendrow's file count, directory count and bytes against find's, prints the medians of the
# wall-clock and CPU times (measured by build/bench/measure) and the ratios; a bare C loop of
# openat, getdents64 and fstatat on one thread (walk_floor.c) shows that floor on this host.
#   bench/dendrow/run.sh [repetitions]      (default 7; the median of each is compared)
# Needs gdu and a C compiler (cc); builds dendrow and measure in build/.
# DENDROW_BENCH_TREES=DIR keeps the trees in DIR between runs (they are made when missing).
# BENCH_CPUS=0,1 runs every tool on those processors only (taskset), as on a smaller machine.
# Fails when dendrow is slower than du, or (with all processors) slower than 0.9 x gdu.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
reps="${1:-7}"
. "$repo/bench/lib.sh"
bench_need gdu cc

cmake -S "$repo" -B "$repo/build" >/dev/null
cmake --build "$repo/build" --target dendrow measure -j8 >/dev/null
dendrow="$repo/build/bin/dendrow"
measure="$repo/build/bench/measure"

keep_trees="${DENDROW_BENCH_TREES:-}"
trees="${keep_trees:-$(mktemp -d /tmp/dendrow_bench.XXXXXX)}"
work="$(mktemp -d /tmp/dendrow_bench_out.XXXXXX)"
cleanup() {
  rm -rf "$work"
  if [ -z "$keep_trees" ]; then rm -rf "$trees"; fi
}
trap cleanup EXIT

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
cc -O2 -o "$work/walk_floor" "$here/walk_floor.c"
cc -O2 -o "$work/make_tree" "$here/make_tree.c"

# Runs a command with its wall-clock time in ms and its CPU time in s left in $work/time.txt.
timed() {
  "$measure" "$work/usage.txt" "${pin[@]}" "$@"
  awk '{ printf "%d %s\n", $1, $2 }' "$work/usage.txt" >"$work/time.txt"
}
run_dendrow() { VORN_DRIVE_D="$1" timed "$dendrow" 'D:\' </dev/null >"$work/dendrow.txt"; }
run_gdu() { timed gdu -n -s -a -p "$1" >"$work/gdu.txt"; }
run_du() { timed du -s --apparent-size -b "$1" >"$work/du.txt"; }
run_find() { timed find "$1" -type f -printf '%s\n' >"$work/find.txt"; }
run_floor() { timed "$work/walk_floor" "$1" >"$work/floor.txt"; }
tools=(dendrow gdu du find floor)

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

status=0
for shape in deep flat; do
  tree="$trees/$shape"
  if [ ! -d "$tree" ]; then
    echo "making the $shape tree in $tree ..."
    "$work/make_tree" "$tree" "$shape"
  fi
  # Warm the caches the same way for all of them.
  for t in "${tools[@]}"; do "run_$t" "$tree"; done

  # Each repetition runs every tool once, so that drift in the machine's load hits them alike.
  declare -A wall=() cpu=()
  for ((i = 0; i < reps; i++)); do
    for t in "${tools[@]}"; do
      "run_$t" "$tree"
      read -r ms cpu_s <"$work/time.txt"
      wall[$t]+="$ms "
      cpu[$t]+="$cpu_s "
    done
  done

  found=$(grep ' Found: ' "$work/dendrow.txt")
  d_files=$(sed -E 's/^ Found: *([0-9]+) files.*/\1/' <<<"$found")
  d_dirs=$(sed -E 's/.* files, ([0-9]+) dirs.*/\1/' <<<"$found")
  d_bytes=$(sed -E 's/.*dirs; *([0-9]+) B .*/\1/' <<<"$found")
  f_files=$(wc -l <"$work/find.txt")
  f_bytes=$(awk '{s += $1} END {printf "%d", s}' "$work/find.txt")
  f_dirs=$(find "$tree" -mindepth 1 -type d | wc -l)
  if [ "$d_files" != "$f_files" ] || [ "$d_bytes" != "$f_bytes" ] || [ "$d_dirs" != "$f_dirs" ]; then
    echo "$shape: MISMATCH: dendrow $d_files files, $d_dirs dirs, $d_bytes B; find $f_files files, $f_dirs dirs, $f_bytes B"
    status=1
  else
    echo "$shape tree: totals agree with find: $d_files files, $d_dirs dirs, $d_bytes B"
  fi
  line="  median of $reps runs, wall ms (CPU s):"
  for t in "${tools[@]}"; do
    line+=" $t $(median "${wall[$t]}") ($(median "${cpu[$t]}"))"
  done
  echo "$line"
  awk -v d="$(median "${wall[dendrow]}")" -v g="$(median "${wall[gdu]}")" \
    -v u="$(median "${wall[du]}")" -v f="$(median "${wall[find]}")" -v pinned="${BENCH_CPUS:-}" 'BEGIN {
    printf "  dendrow/gdu = %.2f, dendrow/du = %.2f, dendrow/find = %.2f\n", d / g, d / u, d / f
    if (d > u) { print "  dendrow is SLOWER than du"; exit 1 }
    if (pinned == "" && d > 0.9 * g) { print "  dendrow takes MORE than 0.9 x gdu"; exit 1 }
  }' || status=1
  unset wall cpu
done
exit $status
