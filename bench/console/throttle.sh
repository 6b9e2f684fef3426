#!/usr/bin/env bash
# Measures what drawing costs a program that writes flat out: console_demo updates a 76-cell bar
# and a counter N times, once in plain mode (nothing drawn) and once in terminal mode inside a
# tmux pane (drawn about 30 times a second); the difference in run time is the drawing share.
# Usage: bench/console/throttle.sh [build dir] [N]
# Needs tmux and console_demo, which the build makes along with the tests (they need
# libgtest-dev, libvterm-dev and tmux).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/lib.sh
build=${1:-build}
count=${2:-2000000}
bench_need tmux
bench_built "$build" tests/console_demo
demo=$(realpath "$build/tests/console_demo")
work=$(mktemp -d)
socket=vorn-throttle-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

seconds() { date +%s.%N; }

start=$(seconds)
"$demo" flood "$count" </dev/null >/dev/null
plain=$(awk -v a="$(seconds)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')

cat >"$work/run.sh" <<SCRIPT
start=\$(date +%s.%N)
'$demo' flood $count
awk -v a="\$(date +%s.%N)" -v b="\$start" 'BEGIN { printf "%.3f", a - b }' > '$work/terminal.txt'
SCRIPT
tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 "sh '$work/run.sh'; sleep 30"
for _ in $(seq 1 600); do
  [ -s "$work/terminal.txt" ] && break
  sleep 0.1
done
terminal=$(cat "$work/terminal.txt")

echo "writes: $((count * 77)) cells in $count bar and counter updates"
echo "plain mode:    ${plain} s"
echo "terminal mode: ${terminal} s"
awk -v t="$terminal" -v p="$plain" 'BEGIN { printf "drawing share: %.1f %%\n", 100 * (t - p) / t }'
