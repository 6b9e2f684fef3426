#!/usr/bin/env bash
# Benchmark of lintar and lintar2 against the floor of this host and against the host's tools
# for the same job, all measured in the same run: the lines of FIRST that are not in SECOND.
#   floor     build/bench/difference_floor: both files mapped into memory, SECOND's lines in an
#             open-addressing hash table, one pass over FIRST, one thread, nothing shown (its
#             table in small pages filled at once: huge pages are faster only where the host
#             has them ready, and several times slower where it must first provide them);
#   sort|comm LC_ALL=C comm -23 on both files sorted by sort with every core (--parallel=nproc):
#             the same set of lines, sorted;
#   gawk, mawk 'NR==FNR{a[$0];next} !($0 in a)'.
# For each case hyperfine times every command (RUNS runs each, default 5, after one warm-up; the
# ten-million-line case RUNS_LARGE runs, default 3, after reading both files once) and the table
# gives median wall seconds, each program against the floor, sort|comm and gawk, and peak
# memory (one run more each, under build/bench/measure: the largest of a command and of what
# it waited for); then lintar against lintar2. The result lines of every command must be gawk's
# (sort|comm's in sorted order). LINTAR_BEFORE=DIR adds the lintar and lintar2 in DIR as
# lintar-before and lintar2-before, so that a change is measured against what it changes in the
# same run. Manual, not part of CI:
#   bench/lintar/run.sh [build dir] [case...]   (default: build, every case)
# Needs hyperfine, gawk and mawk, and the build (its programs, bench/measure and
# bench/difference_floor). Files live in a temporary directory (about 2.5 GB for ten_million),
# removed after.
#
# Cases: a function make_NAME that writes first.txt and second.txt into the current
# directory, and its NAME in `cases`.
#   million  FIRST 1000000 CR LF lines; SECOND a shuffled copy with 5% of its lines replaced.
#            lintar's real-mode heap holds only a few thousand of them, so it compares in the
#            re-reading mode; lintar2 holds them all.
#   ten_million  the same with 10000000 lines: the second file is past lintar2's heap of
#            256 MB too, so both re-read it.
#   crafted_1k, crafted_10k, crafted_100k  FIRST that many lines of 16 bytes, half of them in
#            SECOND, which has 100000: lines of the family that the comparer's hash once gave one
#            value (see make_lines.sh). lintar re-reads SECOND, lintar2 holds it.
#   plain_1k, plain_10k, plain_100k  the same with ordinary lines of the same length. At the end
#            the time of each crafted case is given against its plain one.
#   crafted_run  FIRST 10000 crafted lines missing from SECOND, which holds 100000 copies of one
#            crafted line and then 100000 other ones.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/lib.sh
build=${1:-build}
shift || true
runs=${RUNS:-5}
runs_large=${RUNS_LARGE:-3}

# make_numbered N: FIRST N numbered lines, SECOND a shuffled copy with every 20th line replaced.
make_numbered() {
  seq 1 "$1" | mawk '{ printf "%08x record %d of the first file, field %d\r\n", ($1 * 2654435761) % 4294967296, $1, $1 % 977 }' >first.txt
  shuf --random-source=<(yes) first.txt |
    mawk 'NR % 20 == 0 { print "replaced line " NR "\r"; next } { print }' >second.txt
}
make_million() { make_numbered 1000000; }
make_ten_million() { make_numbered 10000000; }
make_lines=$PWD/bench/lintar/make_lines.sh
# make_pair KIND N: FIRST N lines of KIND from 100000 - N / 2 on, SECOND lines 0 to 99999.
make_pair() {
  "$make_lines" "$1" $((100000 - $2 / 2)) "$2" >first.txt
  "$make_lines" "$1" 0 100000 >second.txt
}
make_crafted_1k() { make_pair crafted 1000; }
make_crafted_10k() { make_pair crafted 10000; }
make_crafted_100k() { make_pair crafted 100000; }
make_plain_1k() { make_pair plain 1000; }
make_plain_10k() { make_pair plain 10000; }
make_plain_100k() { make_pair plain 100000; }
make_crafted_run() {
  "$make_lines" crafted 200000 10000 >first.txt
  { "$make_lines" crafted 0 1 | mawk '{ for (i = 0; i < 100000; i++) print }'
    "$make_lines" crafted 1 100000; } >second.txt
}
cases=(million ten_million crafted_1k crafted_10k crafted_100k plain_1k plain_10k plain_100k crafted_run)
if [ $# -gt 0 ]; then cases=("$@"); fi

bench_need hyperfine gawk mawk
bench_built "$build" bin/lintar bin/lintar2 bench/measure bench/difference_floor
bin=$(realpath "$build/bin")
measure=$(realpath "$build/bench/measure")
floor=$(realpath "$build/bench/difference_floor")
before=
if [ -n "${LINTAR_BEFORE:-}" ]; then
  bench_built "$LINTAR_BEFORE" lintar lintar2
  before=$(realpath "$LINTAR_BEFORE")
fi
for name in "${cases[@]}"; do
  declare -F "make_$name" >/dev/null || { echo "$0: no case $name" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commands=(lintar lintar2 ${before:+lintar-before lintar2-before} floor sortcomm mawk gawk)
label() { [ "$1" = sortcomm ] && echo "sort|comm" || echo "$1"; }

# Runs one case in its own directory: prints its table and figures; false when a result differs.
run_case() {
  local name=$1 dir="$work/$1"
  mkdir "$dir"
  cd "$dir"
  "make_$name"
  # One script per command, so that every one is started the same way and writes its result.
  # Relative names: a parameter after the second that starts with "/" would be a switch.
  echo 'NR==FNR{a[$0];next} !($0 in a)' >prog.awk
  for awk in gawk mawk; do
    echo "exec $awk -f prog.awk second.txt first.txt >$awk.out" >"$awk.sh"
  done
  for program in lintar lintar2; do
    echo "exec '$bin/$program' first.txt second.txt $program.out >$program.screen" >"$program.sh"
  done
  if [ -n "$before" ]; then
    for program in lintar lintar2; do
      echo "exec '$before/$program' first.txt second.txt $program-before.out >$program-before.screen" \
        >"$program-before.sh"
    done
  fi
  echo "exec '$floor' first.txt second.txt >floor.out" >floor.sh
  local cores
  cores=$(nproc)
  # The sorts write into FIFOs, so that the script waits for them and their memory is measured.
  cat >sortcomm.sh <<EOF
export LC_ALL=C
rm -f first.fifo second.fifo
mkfifo first.fifo second.fifo
sort --parallel=$cores first.txt >first.fifo &
sort --parallel=$cores second.txt >second.fifo &
comm -23 first.fifo second.fifo >sortcomm.out
wait
rm -f first.fifo second.fifo
EOF

  local case_runs=$runs warmup=(--warmup 1)
  if [ "$name" = ten_million ]; then
    case_runs=$runs_large
    warmup=()
    cat first.txt second.txt >/dev/null
  fi
  local timed=()
  for command in "${commands[@]}"; do timed+=(-n "$command" "bash $dir/$command.sh"); done
  if ! hyperfine -N --style basic "${warmup[@]}" --runs "$case_runs" --export-json report.json \
    "${timed[@]}" >hyperfine.log 2>&1; then
    cat hyperfine.log >&2
    return 1
  fi
  declare -A wall=() peak_kib=()
  while read -r command seconds; do wall[$command]=$seconds; done < <(hyperfine_medians report.json)
  hyperfine_medians report.json | sed "s/^/$name /" >>"$work/walls"
  for command in "${commands[@]}"; do
    "$measure" usage.txt bash "$dir/$command.sh"
    peak_kib[$command]=$(mawk '{ print $3 }' usage.txt)
  done

  echo "case $name: FIRST $(wc -l <first.txt) lines, SECOND $(wc -l <second.txt) lines; medians of $case_runs runs"
  printf '  %-14s %9s %9s %11s %9s %10s\n' program "wall s" "x floor" "x sort|comm" "x gawk" "peak MiB"
  for command in "${commands[@]}"; do
    mawk -v c="$(label "$command")" -v w="${wall[$command]}" -v f="${wall[floor]}" \
      -v s="${wall[sortcomm]}" -v g="${wall[gawk]}" -v k="${peak_kib[$command]}" \
      'BEGIN { printf "  %-14s %9.3f %9.2f %11.2f %9.2f %10.1f\n", c, w, w / f, w / s, w / g, k / 1024 }'
  done
  for program in lintar lintar2; do
    mawk -v p="$program" -v w="${wall[$program]}" -v f="${wall[floor]}" -v s="${wall[sortcomm]}" \
      -v g="${wall[gawk]}" -v m="${wall[mawk]}" -v k="${peak_kib[$program]}" -v gk="${peak_kib[gawk]}" \
      'BEGIN { printf "  %s: %.2f x floor, %.2f x sort|comm, %.2f x gawk, %.2f x mawk; peak %.2f x gawk'"'"'s\n", p, w / f, w / s, w / g, w / m, k / gk }'
  done
  if [ -n "$before" ]; then
    for program in lintar lintar2; do
      mawk -v p="$program" -v a="${wall[$program]}" -v b="${wall[$program-before]}" \
        -v k="${peak_kib[$program]}" -v kb="${peak_kib[$program-before]}" \
        'BEGIN { printf "  %s / %s-before: wall %.2f, peak %.2f\n", p, p, a / b, k / kb }'
    done
  fi
  mawk -v a="${wall[lintar]}" -v b="${wall[lintar2]}" \
    'BEGIN { printf "  lintar / lintar2 wall: %.2f\n", a / b }'
  local lines2
  lines2=$(wc -l <second.txt)
  for program in lintar lintar2; do
    mawk -v k="${peak_kib[$program]}" -v n="$lines2" -v p="$program" \
      'BEGIN { printf "  %s peak: %.1f bytes per line of the second file, all memory included\n", p, k * 1024 / n }'
  done
  # lintar2 holds as much of the second file on its heap as fits: per line an item of 24 bytes
  # and a text block of the line's length and one.
  local held
  held=$(mawk '{ sub(/\r$/, ""); bytes += 24 + length($0) + 1 } END { print bytes }' second.txt)
  [ "$held" -le 268435456 ] || held=268435456
  mawk -v k="${peak_kib[lintar2]}" -v held="$held" -v n="$lines2" \
    'BEGIN { printf "  lintar2 beyond its heap: %.1f bytes per line of the second file (%d bytes held on the heap)\n", (k * 1024 - held) / n, held }'
  grep -h "Lines Read: " lintar.screen lintar2.screen | sed 's/^/  /'

  local status=0
  for command in lintar lintar2 ${before:+lintar-before lintar2-before} floor mawk; do
    if tr -d '\r' <"$command.out" | cmp -s - <(tr -d '\r' <gawk.out); then
      echo "  $command result lines: $(wc -l <"$command.out"), equal to gawk's"
    else
      echo "  $command result lines: $(wc -l <"$command.out"), DIFFERENT from gawk's ($(wc -l <gawk.out))"
      status=1
    fi
  done
  if cmp -s sortcomm.out <(LC_ALL=C sort gawk.out); then
    echo "  sort|comm result lines: $(wc -l <sortcomm.out), gawk's sorted"
  else
    echo "  sort|comm result lines: $(wc -l <sortcomm.out), DIFFERENT from gawk's sorted"
    status=1
  fi
  cd "$work"
  rm -rf "$dir"
  unset wall peak_kib
  return $status
}

status=0
for name in "${cases[@]}"; do
  set +e
  (
    set -e
    run_case "$name"
  )
  [ $? -eq 0 ] || status=1
  set -e
done
# Each crafted case against the plain one of the same size: within 2 the lines cost alike.
for size in 1k 10k 100k; do
  for program in lintar lintar2; do
    mawk -v c="crafted_$size" -v p="plain_$size" -v program="$program" \
      '$2 == program && $1 == c { crafted = $3 } $2 == program && $1 == p { plain = $3 }
       END { if (crafted && plain) printf "%s, %s lines: crafted / plain wall %.2f\n", program, substr(c, 9), crafted / plain }' \
      "$work/walls" 2>/dev/null || true
  done
done
exit $status
