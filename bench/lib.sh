# What the benchmark scripts share (sourced, POSIX sh): the tools a script needs, the build's
# programs, and the medians of a hyperfine report.

# bench_need TOOL...: returns when every TOOL is installed; otherwise names the missing ones
# with the command that installs them, and stops the script.
bench_need() {
  missing=
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  [ -z "$missing" ] && return 0
  echo "$0 needs$missing, which this machine lacks. On Debian or Ubuntu:" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
}

# bench_built BUILD FILE...: returns when the build directory BUILD holds every FILE (such as
# bin/lintar); otherwise says how to build them, and stops the script.
bench_built() {
  build_dir=$1
  shift
  for file in "$@"; do
    if [ ! -x "$build_dir/$file" ]; then
      echo "$0 needs $build_dir/$file: build the suite first:" >&2
      echo "  cmake -S . -B $build_dir && cmake --build $build_dir -j" >&2
      exit 1
    fi
  done
}

# hyperfine_medians REPORT: a line "NAME SECONDS" per command of a hyperfine --export-json
# report, its median wall time (commands named with -n NAME, without blanks).
hyperfine_medians() {
  awk '/"command":/ { name = $2; gsub(/[",]/, "", name) }
       /"median":/ { value = $2; sub(/,$/, "", value); print name, value }' "$1"
}
