#!/usr/bin/env bash
# dendrow's scan time against the floor of this host and against its peers, all measured in the
# same run (plain mode, output to a file):
#   floor  build/bench/walk_floor: FLOOR_THREADS threads (default 8) that share the tree's
#          directories by work stealing, each listing them with getdents64 and fstatat, nothing
#          shown: the fastest a tree total gets here; on a cold cache FLOOR_COLD_THREADS (default
#          two for each processor, at most 32: as many as dendrow grows to while its reads wait
#          for the disk, as fewer leave the disk idle);
#   gdu    `gdu -n -s -a -p`, a parallel walker;
#   du     `du -s --apparent-size -b`, one thread.
# Three trees: 100000 files in 5000 directories up to 8 deep, 1000000 empty files in 1000
# directories (both made by build/bench/make_tree, kept in DENDROW_BENCH_TREES=DIR between runs
# when that is set), and /usr/share (DENDROW_BENCH_SHARE=DIR names another live tree). On the
# made trees dendrow's file count, directory count and bytes are checked against find's.
#
# Every figure is the median of the repetitions, each repetition running every program once in
# turn and beginning with another one each time: wall milliseconds, and CPU seconds (user and
# system) in brackets, measured by build/bench/measure.
# Warm (always): after one run of every program, so that the tree is in the caches.
# Cold (as root, where /proc/sys/vm/drop_caches may be written): the page cache, dentries and
# inodes are dropped before every run of every program (sync; echo 3 >
# /proc/sys/vm/drop_caches), which slows everything else on the machine for a while;
# DENDROW_BENCH_COLD=0 leaves them out. Without cold runs the script says so and why.
#
# Goals, each marked met or missed: dendrow at most 1.5 x the floor and at most 0.7 x gdu; on
# fewer processors (BENCH_CPUS=0,1 runs every program on those only, with taskset) at least as
# fast as du. The exit code is 1 when a goal is missed or the totals disagree.
#
# Usage: bench/dendrow/run.sh [build dir]   (default: build; VORN_BIN names other programs)
# REPS=N warm repetitions (default 7), COLD_REPS=N cold ones (default 3).
# DENDROW_BEFORE=DIR adds the dendrow in DIR as the program "before", so that a change is
# measured against what it changes in the same run.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/lib.sh
bench_need gdu
build=${1:-build}
bench_built "$build" bench/measure bench/walk_floor bench/make_tree
bin=${VORN_BIN:-$build/bin}
bench_built "$bin" dendrow
dendrow=$(cd "$bin" && pwd)/dendrow
tools_dir=$(cd "$build/bench" && pwd)
measure=$tools_dir/measure
floor=$tools_dir/walk_floor
floor_threads=${FLOOR_THREADS:-8}
reps=${REPS:-7}
cold_reps=${COLD_REPS:-3}
before=
if [ -n "${DENDROW_BEFORE:-}" ]; then
  bench_built "$DENDROW_BEFORE" dendrow
  before=$(cd "$DENDROW_BEFORE" && pwd)/dendrow
fi
share=${DENDROW_BENCH_SHARE:-/usr/share}

keep_trees=${DENDROW_BENCH_TREES:-}
trees=${keep_trees:-$(mktemp -d /tmp/dendrow_bench.XXXXXX)}
work=$(mktemp -d /tmp/dendrow_bench_out.XXXXXX)
cleanup() {
  rm -rf "$work"
  if [ -z "$keep_trees" ]; then rm -rf "$trees"; fi
}
trap cleanup EXIT

cold=
if [ "${DENDROW_BENCH_COLD:-1}" = 0 ]; then
  echo "cold runs not made: DENDROW_BENCH_COLD=0"
elif [ "$(id -u)" != 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; then
  echo "cold runs not made: the page cache cannot be dropped here (needs root)"
else
  cold=1
  echo "cold runs drop the page cache before every run: the whole machine slows meanwhile" \
    "(DENDROW_BENCH_COLD=0 leaves them out)"
fi

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
cpus=$("${pin[@]}" nproc)
floor_cold_threads=${FLOOR_COLD_THREADS:-$((cpus * 2 > 32 ? 32 : cpus * 2))}

# Runs a command with its wall-clock time in ms and its CPU time in s left in $work/time.txt.
timed() {
  "$measure" "$work/usage.txt" "${pin[@]}" "$@"
  awk '{ printf "%d %.3f\n", $1, $2 }' "$work/usage.txt" >"$work/time.txt"
}
run_dendrow() { VORN_DRIVE_D="$1" timed "$dendrow" 'D:\' </dev/null >"$work/dendrow.txt"; }
run_before() { VORN_DRIVE_D="$1" timed "$before" 'D:\' </dev/null >"$work/before.txt"; }
run_floor() {
  local threads=$floor_threads
  if [ "$2" = cold ]; then threads=$floor_cold_threads; fi
  timed "$floor" -j "$threads" "$1" >"$work/floor.txt"
}
run_gdu() { timed gdu -n -s -a -p "$1" >"$work/gdu.txt"; }
run_du() { timed du -s --apparent-size -b "$1" >"$work/du.txt"; }
drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

programs=(dendrow floor gdu du)
if [ -n "$before" ]; then programs=(dendrow before floor gdu du); fi

# Checks dendrow's totals of TREE (left in dendrow.txt) against find's.
check_totals() {
  local tree=$1 found d_files d_dirs d_bytes f_files f_dirs f_bytes
  found=$(grep ' Found: ' "$work/dendrow.txt")
  d_files=$(sed -E 's/^ Found: *([0-9]+) files.*/\1/' <<<"$found")
  d_dirs=$(sed -E 's/.* files, ([0-9]+) dirs.*/\1/' <<<"$found")
  d_bytes=$(sed -E 's/.*dirs; *([0-9]+) B .*/\1/' <<<"$found")
  f_files=$(find "$tree" -type f | wc -l)
  f_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
  f_dirs=$(find "$tree" -mindepth 1 -type d | wc -l)
  if [ "$d_files" != "$f_files" ] || [ "$d_bytes" != "$f_bytes" ] || [ "$d_dirs" != "$f_dirs" ]; then
    echo "  MISMATCH: dendrow $d_files files, $d_dirs dirs, $d_bytes B;" \
      "find $f_files files, $f_dirs dirs, $f_bytes B"
    status=1
  else
    echo "  totals agree with find: $d_files files, $d_dirs dirs, $d_bytes B"
  fi
}

# goal NAME RATIO LIMIT: "NAME = RATIO (at most LIMIT: met)"; a missed goal is noted in
# $work/missed, which fails the run.
goal() {
  if awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then
    printf '%s = %s (at most %s: met)' "$1" "$2" "$3"
  else
    printf '%s = %s (at most %s: MISSED)' "$1" "$2" "$3"
    echo "$1" >>"$work/missed"
  fi
}

# Runs every program over TREE in MODE (warm or cold) and prints the medians and the ratios.
measure_case() {
  local title=$1 tree=$2 mode=$3 runs=$reps order p i ms cpu_s line
  if [ "$mode" = cold ]; then
    runs=$cold_reps
  else
    for p in "${programs[@]}"; do "run_$p" "$tree" warm; done
  fi
  declare -A wall=() cpu=() med=()
  order=("${programs[@]}")
  for ((i = 0; i < runs; i++)); do
    for p in "${order[@]}"; do
      if [ "$mode" = cold ]; then drop_cache; fi
      "run_$p" "$tree" "$mode"
      read -r ms cpu_s <"$work/time.txt"
      wall[$p]+="$ms "
      cpu[$p]+="$cpu_s "
    done
    # Each repetition starts with the next program, so that none always follows the same one.
    order=("${order[@]:1}" "${order[0]}")
  done
  line=
  for p in "${programs[@]}"; do
    med[$p]=$(median "${wall[$p]}")
    line+=", $p ${med[$p]} ($(median "${cpu[$p]}"))"
  done
  printf '%s, %s, median of %s runs, wall ms (CPU s):\n  %s\n' "$title" "$mode" "$runs" \
    "${line#, }"
  line="  dendrow/du = $(ratio "${med[dendrow]}" "${med[du]}")"
  if [ -n "$before" ]; then line+=", dendrow/before = $(ratio "${med[dendrow]}" "${med[before]}")"; fi
  if [ -n "${BENCH_CPUS:-}" ]; then
    line+=", dendrow/floor = $(ratio "${med[dendrow]}" "${med[floor]}")"
    line+=", dendrow/gdu = $(ratio "${med[dendrow]}" "${med[gdu]}")"
    line+=", $(goal dendrow/du "$(ratio "${med[dendrow]}" "${med[du]}")" 1.00)"
  else
    line+=", $(goal dendrow/floor "$(ratio "${med[dendrow]}" "${med[floor]}")" 1.50)"
    line+=", $(goal dendrow/gdu "$(ratio "${med[dendrow]}" "${med[gdu]}")" 0.70)"
  fi
  printf '%s\n' "$line"
}

status=0
echo "floor: $floor_threads threads warm${cold:+, $floor_cold_threads cold}${BENCH_CPUS:+; every program on processors $BENCH_CPUS}"
for shape in deep flat share; do
  case $shape in
    deep) tree=$trees/deep title="deep tree: 100000 files in 5000 directories up to 8 deep" ;;
    flat) tree=$trees/flat title="flat tree: 1000000 empty files in 1000 directories" ;;
    share) tree=$share title="$share" ;;
  esac
  if [ "$shape" = share ] && [ ! -d "$tree" ]; then
    echo "$title: not there, left out"
    continue
  fi
  if [ ! -d "$tree" ]; then
    echo "making the $shape tree in $tree ..."
    "$tools_dir/make_tree" "$tree" "$shape"
  fi
  measure_case "$title" "$tree" warm
  if [ "$shape" != share ]; then check_totals "$tree"; fi
  if [ -n "$cold" ]; then measure_case "$title" "$tree" cold; fi
done
if [ -s "$work/missed" ]; then status=1; fi
exit $status
