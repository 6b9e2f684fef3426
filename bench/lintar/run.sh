#!/usr/bin/env bash
# Benchmark of lintar2 against the host's tools for the same job: the lines of FIRST that are not
# in SECOND. FIRST has 1000000 lines; SECOND is a shuffled copy with 5% of its lines replaced.
# Runs lintar2 (output to a file), gawk, mawk and grep -Fxv in the same run, prints each one's
# best wall time of a few runs (RUNS, default 3) and its ratio to the faster awk, and checks
# that lintar2's result lines equal awk's. Manual, not part of CI:
#   ./bench/lintar/run.sh [build dir]   (after building the suite; installs gawk/mawk if missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bin=$(realpath "$build/bin")
runs=${RUNS:-3}

need=()
command -v gawk >/dev/null || need+=(gawk)
command -v mawk >/dev/null || need+=(mawk)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "${need[@]}" </dev/null >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Relative names: a parameter after the second that starts with "/" would be a switch.
first=first.txt
second=second.txt

# Lines of varied length and content, every one distinct.
seq 1 1000000 | mawk '{ printf "%08x record %d of the first file, field %d\n", ($1 * 2654435761) % 4294967296, $1, $1 % 977 }' >"$first"
shuf --random-source=<(yes) "$first" | mawk 'NR % 20 == 0 { print "replaced line " NR; next } { print }' >"$second"

# Best wall time in seconds of n runs of the command: best N COMMAND...
best() {
  local n=$1 best_s="" s
  shift
  for _ in $(seq "$n"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    s=$(echo "$t1 - $t0" | bc)
    if [ -z "$best_s" ] || [ "$(echo "$s < $best_s" | bc)" = 1 ]; then best_s=$s; fi
  done
  echo "$best_s"
}

awk_prog='NR==FNR{a[$0];next} !($0 in a)'
t_lintar2=$(best "$runs" "$bin/lintar2" "$first" "$second" out.txt)
t_gawk=$(best "$runs" gawk "$awk_prog" "$second" "$first")
t_mawk=$(best "$runs" mawk "$awk_prog" "$second" "$first")
t_grep=$(best 1 grep -Fxv -f "$second" "$first")  # tens of seconds: one run

mawk "$awk_prog" "$second" "$first" >awk.txt
tr -d '\r' <out.txt >lintar2.txt
if cmp -s awk.txt lintar2.txt; then same="equal"; else same="DIFFERENT"; fi

fastest_awk=$(echo "if ($t_gawk < $t_mawk) $t_gawk else $t_mawk" | bc)
printf '%-8s %7.2f s  %5.2f x the faster awk\n' \
  lintar2 "$t_lintar2" "$(echo "scale=2; $t_lintar2 / $fastest_awk" | bc)" \
  gawk "$t_gawk" "$(echo "scale=2; $t_gawk / $fastest_awk" | bc)" \
  mawk "$t_mawk" "$(echo "scale=2; $t_mawk / $fastest_awk" | bc)" \
  grep "$t_grep" "$(echo "scale=2; $t_grep / $fastest_awk" | bc)"
echo "lintar2 result lines: $(wc -l <lintar2.txt), awk: $(wc -l <awk.txt), $same"
[ "$same" = equal ]
