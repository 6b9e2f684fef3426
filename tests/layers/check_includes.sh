#!/usr/bin/env bash
# Fails when a file of a layer of the engine includes a header of a layer above it. The layers
# from the bottom: cells, codec, dos, host, toolkit, with host/posix (the system-call helpers,
# which know nothing of DOS) beside cells and under dos; testing may include them all. The
# toolkit reaches the host only through the DOS services, so it includes no host header either;
# and only the host includes the system's headers.
#   check_includes.sh ENGINE_DIR
set -euo pipefail
engine=${1:?engine directory}
declare -A allowed=(
  [cells]="cells"
  [codec]="cells codec"
  [host/posix]="host/posix"
  [dos]="cells codec host/posix dos"
  [host]="cells codec dos host host/posix"
  [toolkit]="cells codec dos toolkit"
)
status=0
for layer in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "engine\/([a-z_]+)\/.*/\1/' <<<"$line")
    # host/posix is a layer of its own.
    case "$line" in *'#include "engine/host/posix/'*) included=host/posix ;; esac
    if ! tr ' ' '\n' <<<"${allowed[$layer]}" | grep -qx -- "$included"; then
      echo "${file#"$engine"/}: the $layer layer includes a header of $included: ${line#*:}"
      status=1
    fi
  done < <(grep -rH '#include "engine/' "$engine/$layer" --include='*.h' --include='*.cpp' |
    if [ "$layer" = host ]; then grep -v "^$engine/host/posix/"; else cat; fi || true)
done
# The host is the only code that talks to the system: no other layer includes its headers.
system='#include <(unistd|fcntl|signal|termios|pthread|dirent|poll|sched|dlfcn|sys/[a-z_]+|linux/[a-z_]+)\.h>'
for layer in cells codec dos toolkit; do
  if grep -rEH "$system" "$engine/$layer" --include='*.h' --include='*.cpp'; then
    echo "the $layer layer includes a system header: only the host may"
    status=1
  fi
done
if [ $status -eq 0 ]; then echo "every include points down or within its layer"; fi
exit $status
