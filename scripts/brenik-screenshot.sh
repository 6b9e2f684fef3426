#!/bin/sh
# Makes docs/brenik-screen.png: brenik run in a real terminal (tmux, 80 by 25) on a large sparse
# file read through the page cache, the screen captured with its colours while the file is being
# read, and the capture drawn as a PNG by scripts/ansi_to_png.py.
#
# Usage: scripts/brenik-screenshot.sh [bin-dir]   (default: build/bin)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
command -v tmux > /dev/null || { echo "brenik-screenshot: needs tmux" >&2; exit 1; }
dir=$(mktemp -d /tmp/brenik_shot.XXXXXX)
socket="brenik_shot_$$"
trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$dir"' EXIT INT TERM

# Small files in two subdirectories (tested first), then a large one in the starting directory
# that is still being read when the screen is captured. The fine timer gives every file read in
# a few milliseconds its real rate; the large file's size stops the pre-scan's total, so the
# run goes without the " Found: " line and the overall bar.
mkdir -p "$dir/data/SETUP" "$dir/data/VIDEO"
i=1
for name in SETUP/DISK1.CAB SETUP/DISK2.CAB SETUP/SETUP.EXE VIDEO/INTRO.AVI VIDEO/TRAILER.AVI; do
  head -c $((i * 700000)) /dev/urandom > "$dir/data/$name"
  i=$((i + 1))
done
truncate -s 64G "$dir/data/MOVIE.MPG"

tmux -L "$socket" new-session -d -x 80 -y 25 -s shot \
  "cd '$dir' && VORN_ROWS=25 VORN_TIMING=fine VORN_CACHE=keep VORN_DRIVE_D='$dir/data' '$bin/brenik' 'D:\\' /d"
sleep 4
tmux -L "$socket" capture-pane -e -p -t shot > "$dir/screen.ansi"
mkdir -p "$root/docs"
# Any python3 with PIL (Debian's python3-pil), else the first python3 with ImageMagick.
py=python3
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import PIL' 2> /dev/null; then py=$candidate; break; fi
done
"$py" "$root/scripts/ansi_to_png.py" "$root/docs/brenik-screen.png" 80 25 < "$dir/screen.ansi"
echo "wrote docs/brenik-screen.png"
