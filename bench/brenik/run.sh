#!/bin/sh
# The read rate brenik reports against the floor of this host and against plain readers of the
# same files, all measured in the same run:
#   floor  build/bench/read_floor: open, 65536-byte reads to the end, close, over the same file
#          list, nothing shown; it times its own loop, as brenik times its run from the first
#          file to the last (VORN_TIMING=fine, so that the span is exact);
#   cat    one `cat` over all the files;
#   dd     `dd bs=65535` file by file (large files only: one process a file would measure the
#          starting of processes on small ones).
# cat and dd are timed from outside, start-up included. Every figure is in kB/s (1024 bytes),
# the median of the repetitions, each repetition running every reader once in turn, each
# repetition beginning with another reader.
#
# Small: 65536 files of 16 KiB (1 GiB) in 16 directories, brenik with /d over all of them;
#   once as D:\ (its directory is that of drive D) and once named as a user types a Linux path,
#   D:\small\, which brenik upper-cases, so that every file is found through a directory
#   looked up without case.
# Large: one 1 GiB file reached through 16 hard links, so that each reader reads 16 GiB.
#
# Warm (always): the files stay in the page cache and brenik is told to keep them there
# (VORN_CACHE=keep), so what is compared is the cost of each reader's own loop.
# Cold (BRENIK_BENCH_COLD=1 only, as root): the whole page cache is dropped before every run of
# every reader (sync; echo 3 > /proc/sys/vm/drop_caches), which slows everything else on the
# machine; brenik then drops each file's pages itself as it does by default. Large cold reads
# one link of the file. Without it the script says that no cold run was made.
#
# Usage: bench/brenik/run.sh [build dir]   (default: build; VORN_BIN names other programs)
# REPS=N repetitions (default 5). BRENIK_BEFORE=DIR adds the brenik in DIR as the reader
# "before", so that a change is measured against what it changes in the same run. Needs the
# build (bin/brenik, bench/read_floor); files live in /tmp (about 2 GiB), removed after.
set -eu
cd "$(dirname "$0")/../.."
. bench/lib.sh
build=${1:-build}
bench_built "$build" bench/read_floor
bin=${VORN_BIN:-$build/bin}
bench_built "$bin" brenik
bin=$(cd "$bin" && pwd)
floor=$(cd "$build/bench" && pwd)/read_floor
reps=${REPS:-5}
before=
if [ -n "${BRENIK_BEFORE:-}" ]; then
  bench_built "$BRENIK_BEFORE" brenik
  before=$(cd "$BRENIK_BEFORE" && pwd)
fi
dir=$(mktemp -d /tmp/brenik_bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT INT TERM

cold=
if [ "${BRENIK_BENCH_COLD:-}" = 1 ]; then
  if [ -w /proc/sys/vm/drop_caches ]; then
    cold=1
  else
    echo "cold runs not made: the page cache cannot be dropped here (needs root)"
  fi
else
  echo "cold runs not made: BRENIK_BENCH_COLD=1 (as root) makes them, dropping the page cache"
fi

now_ns() { date +%s%N; }
drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# kB/s of BYTES read in the nanoseconds from T0 to T1.
rate() { awk -v b="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.1f", b / ((t1 - t0) / 1e9) / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each reader of TREE (a directory) prints its rate in kB/s. MODE is warm or cold. brenik
# reads TREE as what (default D:\) on drive D mapped to drive_d (default TREE).
what=
drive_d=
read_brenik() {
  keep=
  [ "$2" = warm ] && keep=keep
  (cd "$dir/work" && printf q |
    VORN_CACHE=$keep VORN_TIMING=fine VORN_DRIVE_D="${drive_d:-$1}" \
      "$bin/brenik" "${what:-D:\\}" /d) |
    sed -n 's/^  Xfer Index = *[0-9.]*; *\([0-9.]*\) kB\/s.*/\1/p'
}
read_before() { (bin=$before && read_brenik "$@"); }
read_floor() { "$floor" "$1.list" | awk '{ print $3 }'; }
read_cat() {
  t0=$(now_ns)
  (cd "$1" && find . -type f | xargs cat >/dev/null)
  t1=$(now_ns)
  rate "$(cat "$1.bytes")" "$t0" "$t1"
}
read_dd() {
  t0=$(now_ns)
  find "$1" -type f | while read -r f; do dd if="$f" of=/dev/null bs=65535 status=none; done
  t1=$(now_ns)
  rate "$(cat "$1.bytes")" "$t0" "$t1"
}

# Runs READERS over TREE in MODE, REPS times in turn, and prints the medians and the ratios.
measure_case() {
  title=$1 tree=$2 mode=$3
  shift 3
  find "$tree" -type f >"$tree.list"
  find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }' >"$tree.bytes"
  if [ "$mode" = warm ]; then
    for r in "$@"; do "read_$r" "$tree" warm >/dev/null; done
  fi
  for r in "$@"; do eval "got_$r="; done
  i=0
  order="$*"
  while [ $i -lt "$reps" ]; do
    # Every other repetition runs the readers in the reverse order, so that no reader always
    # follows the same one.
    turn=$order
    if [ $((i % 2)) = 1 ]; then
      turn=
      for r in $order; do turn="$r $turn"; done
    fi
    for r in $turn; do
      [ "$mode" = cold ] && drop_cache
      v=$("read_$r" "$tree" "$mode")
      eval "got_$r=\"\$got_$r $v\""
    done
    # Each repetition starts with the next reader.
    case $order in *" "*) order="${order#* } ${order%% *}" ;; esac
    i=$((i + 1))
  done
  line=
  for r in "$@"; do
    eval "m=\$(median \"\$got_$r\")"
    eval "med_$r=$m"
    line="$line, $r $m"
  done
  printf '%s, %s, median of %s, kB/s:\n  %s\n' "$title" "$mode" "$reps" "${line#, }"
  line=
  for r in "$@"; do
    [ "$r" = brenik ] && continue
    eval "line=\"\$line, brenik/$r = \$(ratio \"\$med_brenik\" \"\$med_$r\")\""
  done
  printf '  %s\n' "${line#, }"
}

mkdir "$dir/work" "$dir/small" "$dir/large" "$dir/large_one"
for d in 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do
  mkdir "$dir/small/d$d"
  head -c $((4096 * 16384)) /dev/zero | (cd "$dir/small/d$d" && split -b 16384 -a 4 - f)
done
dd if=/dev/zero of="$dir/large/F00" bs=1048576 count=1024 status=none
for i in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do ln "$dir/large/F00" "$dir/large/F$i"; done
ln "$dir/large/F00" "$dir/large_one/F00"

b=brenik
[ -n "$before" ] && b="brenik before"
measure_case "16 KiB files x 65536" "$dir/small" warm $b floor cat
what='D:\small\' drive_d=$dir
measure_case 'the same as D:\small\' "$dir/small" warm $b floor cat
what= drive_d=
measure_case "1 GiB file x 16 links" "$dir/large" warm $b floor cat dd
if [ -n "$cold" ]; then
  measure_case "16 KiB files x 65536" "$dir/small" cold $b floor cat
  measure_case "1 GiB file" "$dir/large_one" cold $b floor cat dd
fi
