#!/usr/bin/env bash
# Builds and runs the tree-walk benchmark and prints how fast the DOS directory search walks
# the tree compared with the host's plain readdir-and-fstatat loop (the median of several
# interleaved repetitions of each). The search should reach at least 0.90. Needs Google
# Benchmark (libbenchmark-dev): the configure step names it when it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target files_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
build-bench/bench/files_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"
# The median real time of each benchmark, from the JSON report's aggregate entries.
median() {
  awk -v want="$1" '/"run_name":/ { name = $2; gsub(/[",]/, "", name) }
    /"aggregate_name":/ { kind = $2; gsub(/[",]/, "", kind) }
    /"real_time":/ && name == want && kind == "median" { value = $2; sub(/,$/, "", value); print value }' "$out"
}
plain=$(median BM_PlainWalk)
search=$(median BM_SearchWalk)
awk -v plain="$plain" -v search="$search" 'BEGIN {
  ratio = plain / search
  printf "plain readdir+fstatat walk: %.1f ms, FindFirst/FindNext walk: %.1f ms\n", plain, search
  printf "search speed / plain speed = %.3f (%s 0.90)\n", ratio, ratio >= 0.9 ? "meets" : "misses"
  exit ratio >= 0.9 ? 0 : 1
}'
