#!/usr/bin/env bash
# Benchmark of lintar and lintar2 against the host's tools for the same job: the lines of FIRST
# that are not in SECOND. FIRST has 1000000 CR LF lines; SECOND is a shuffled copy with 5% of
# its lines replaced. lintar's real-mode heap holds only a few thousand of them, so it compares
# in the re-reading mode; lintar2 holds them all. Each program is timed by farm-bench in turn
# with gawk ('NR==FNR{a[$0];next} !($0 in a)') in the same call, RUNS pairs (default 5), and the
# table gives medians: wall seconds, the ratio to gawk taken pair by pair, and peak memory; then
# lintar is timed against lintar2 the same way. The result lines of lintar, lintar2 and mawk
# must all equal gawk's. Manual, not part of CI:
#   ./bench/lintar/run.sh [build dir]   (after building the suite; installs gawk/mawk if missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bin=$(realpath "$build/bin")
runs=${RUNS:-5}

need=()
command -v gawk >/dev/null || need+=(gawk)
command -v mawk >/dev/null || need+=(mawk)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "${need[@]}" </dev/null >/dev/null
fi
command -v farm-bench >/dev/null || { echo "farm-bench is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Relative names: a parameter after the second that starts with "/" would be a switch.
seq 1 1000000 | mawk '{ printf "%08x record %d of the first file, field %d\r\n", ($1 * 2654435761) % 4294967296, $1, $1 % 977 }' >first.txt
shuf --random-source=<(yes) first.txt |
  mawk 'NR % 20 == 0 { print "replaced line " NR "\r"; next } { print }' >second.txt

# One script per command, so that every one is started the same way and writes its result.
echo 'NR==FNR{a[$0];next} !($0 in a)' >prog.awk
for awk in gawk mawk; do
  echo "exec $awk -f prog.awk second.txt first.txt >$awk.out" >"$awk.sh"
done
for program in lintar lintar2; do
  echo "exec '$bin/$program' first.txt second.txt $program.out >$program.screen" >"$program.sh"
done

# The median of a farm-bench figure: figure REPORT "A wall s"
figure() { grep -E "^$2 " "$1" | mawk '{ print $(NF - 1) }'; }

printf '%-8s %9s %9s %10s %12s\n' program "wall s" "x gawk" "peak MiB" "gawk wall s"
for command in lintar lintar2 mawk; do
  report="$command.report"
  farm-bench -n "$runs" --timeout 900 --vs "sh $work/gawk.sh" -- sh "$work/$command.sh" >"$report" 2>&1
  printf '%-8s %9s %9s %10s %12s\n' "$command" "$(figure "$report" 'A wall s')" \
    "$(figure "$report" 'A/B wall')" "$(figure "$report" 'A peak MiB')" "$(figure "$report" 'B wall s')"
done
echo "gawk peak MiB: $(figure lintar2.report 'B peak MiB')"
# lintar against lintar2 itself, pair by pair.
farm-bench -n "$runs" --timeout 900 --vs "sh $work/lintar2.sh" -- sh "$work/lintar.sh" >pair.report 2>&1
echo "lintar / lintar2 wall: $(figure pair.report 'A/B wall') (lintar $(figure pair.report 'A wall s') s, lintar2 $(figure pair.report 'B wall s') s)"
for command in lintar lintar2; do
  echo "$command peak: $(figure $command.report 'A peak MiB' | mawk '{ printf "%.1f", $1 * 1048576 / 1000000 }') bytes per line of the second file, all memory included"
done
# lintar2 holds all of the second file on its heap: per line an item of 24 bytes and a text
# block of the line's length and one.
held=$(mawk '{ sub(/\r$/, ""); bytes += 24 + length($0) + 1 } END { print bytes }' second.txt)
echo "lintar2 beyond its heap: $(figure lintar2.report 'A peak MiB' | mawk -v held="$held" '{ printf "%.1f", ($1 * 1048576 - held) / 1000000 }') bytes per line of the second file ($held bytes held on the heap)"
grep -h "Lines Read: " lintar.screen lintar2.screen

status=0
for command in lintar lintar2 mawk; do
  if tr -d '\r' <"$command.out" | cmp -s - <(tr -d '\r' <gawk.out); then
    echo "$command result lines: $(wc -l <"$command.out"), equal to gawk's"
  else
    echo "$command result lines: $(wc -l <"$command.out"), DIFFERENT from gawk's ($(wc -l <gawk.out))"
    status=1
  fi
done
exit $status
