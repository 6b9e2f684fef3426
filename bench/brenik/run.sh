#!/bin/sh
# Read speed that brenik reports against plain readers of the same page-cached files, measured in
# the same run: one `cat` over all files, and `dd bs=65535` file by file. The data stays in the
# host's page cache (VORN_CACHE=keep), so what is compared is the cost of the measuring loop.
#
# Large: one 1 GiB file, reached through 16 hard links so that each reader reads 16 GiB of the
# same cached pages (brenik forms a rate only for runs over one second).
# Small: 3000 files of 128 KiB, reached through 16 directories of hard links.
#
# Usage: bench/brenik/run.sh [bin-dir]   (default: build/bin of the project, or VORN_BIN).
# Needs only the build. Files live in /tmp (about 1.4 GiB), removed after.
set -eu
cd "$(dirname "$0")/../.."
. bench/lib.sh
bin=${1:-${VORN_BIN:-build/bin}}
bench_built "$bin" brenik
bin=$(cd "$bin" && pwd)
dir=$(mktemp -d /tmp/brenik_bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT INT TERM

now_ns() { date +%s%N; }

# kB/s (1024 bytes) of `bytes` read in the nanoseconds between two readings.
rate() { awk -v b="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.1f", b / ((t1 - t0) / 1e9) / 1024 }'; }

# The overall rate in kB/s from brenik's summary line "  Xfer Index = I; R kB/s  (...)".
brenik_rate() {
  (cd "$dir/work" && printf q | VORN_CACHE=keep VORN_DRIVE_D="$1" "$bin/brenik" 'D:\' $2) |
    sed -n 's/^  Xfer Index = *[0-9.]*; *\([0-9.]*\) kB\/s.*/\1/p'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

mkdir "$dir/work" "$dir/big" "$dir/small"

dd if=/dev/zero of="$dir/big/F00" bs=1048576 count=1024 status=none
for i in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do ln "$dir/big/F00" "$dir/big/F$i"; done
big_bytes=$((16 * 1073741824))

mkdir "$dir/small/d0"
i=0
while [ $i -lt 3000 ]; do
  dd if=/dev/zero of="$dir/small/d0/f$i" bs=131072 count=1 status=none
  i=$((i + 1))
done
for d in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
  mkdir "$dir/small/d$d"
  (cd "$dir/small/d0" && for f in *; do ln "$f" "../d$d/$f"; done)
done
small_bytes=$((16 * 3000 * 131072))

# Warm the cache, then one untimed pass of each reader.
cat "$dir/big/F00" "$dir/small/d0"/* > /dev/null

t0=$(now_ns); cat "$dir"/big/F* > /dev/null; t1=$(now_ns)
cat_big=$(rate $big_bytes "$t0" "$t1")
t0=$(now_ns); for f in "$dir"/big/F*; do dd if="$f" of=/dev/null bs=65535 status=none; done; t1=$(now_ns)
dd_big=$(rate $big_bytes "$t0" "$t1")
brenik_big=$(brenik_rate "$dir/big" "")

t0=$(now_ns); (cd "$dir/small" && cat */* > /dev/null); t1=$(now_ns)
cat_small=$(rate $small_bytes "$t0" "$t1")
brenik_small=$(brenik_rate "$dir/small" "/d")

echo "1 GiB x 16 links:      brenik $brenik_big kB/s, cat $cat_big kB/s, dd bs=65535 $dd_big kB/s"
echo "  brenik/cat = $(ratio "$brenik_big" "$cat_big"), brenik/dd = $(ratio "$brenik_big" "$dd_big")"
echo "3000 x 128 KiB x 16:   brenik $brenik_small kB/s, cat $cat_small kB/s"
echo "  brenik/cat = $(ratio "$brenik_small" "$cat_small")"
