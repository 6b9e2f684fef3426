#!/usr/bin/env bash
# Writes COUNT CR LF lines of 16 bytes, numbered from FIRST, to standard output:
#   make_lines.sh crafted|plain FIRST COUNT
# crafted lines are the family that the comparer's hash once gave one value for all: its
# multiplying step took the line's first eight bytes XORed with a fixed seed as one factor, so
# a line whose first eight bytes are that seed (DB 28 B4 A0 D1 7E 03 E7) made the product 0
# whatever followed, and every such 16-byte line hashed alike. Here the eight bytes after them
# are the line's number. plain lines are the same number behind eight ordinary letters.
set -euo pipefail
kind=$1 first=$2 count=$3
case $kind in
  crafted) prefix='\333(\264\240\321~\003\347' ;;
  plain) prefix='plain-li' ;;
  *) echo "$0: crafted or plain, not $kind" >&2; exit 2 ;;
esac
mawk -v prefix="$prefix" -v first="$first" -v count="$count" 'BEGIN {
  # mawk takes the escapes in -v values as C does.
  for (i = first; i < first + count; i++) printf "%s%08d\r\n", prefix, i
}'
