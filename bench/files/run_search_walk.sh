#!/usr/bin/env bash
# Builds and runs the tree-walk benchmark and prints how fast the DOS directory search walks
# the tree compared with the host's plain readdir-and-fstatat loop (the median of several
# interleaved repetitions of each). The search should reach at least 0.90.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target files_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
build-bench/bench/files_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
plain, search = median["BM_PlainWalk"], median["BM_SearchWalk"]
ratio = plain / search
print(f"plain readdir+fstatat walk: {plain:.1f} ms, FindFirst/FindNext walk: {search:.1f} ms")
print(f"search speed / plain speed = {ratio:.3f} ({'meets' if ratio >= 0.9 else 'misses'} 0.90)")
sys.exit(0 if ratio >= 0.9 else 1)
PY
