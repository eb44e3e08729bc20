#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file includes a folder its own folder may not use, naming the file and
# the include. Each room may include itself and the rooms listed for it; tools/ and tests/ may
# include anything, and nothing includes them.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may=(
  [link]=""
  [transfer]=""
  [viewer]="transfer"
  [console]="link transfer"
  [window]="console link transfer viewer"
  [cli]="console link transfer"
)
rooms=" ${!may[*]} tools tests "

status=0
for room in "${!may[@]}"; do
  [ -d "$room" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    include=$(sed -E 's/^[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$hit")
    case $include in
      ../*) target=escape ;;  # out of the room by a relative path
      */*) target=${include%%/*} ;;
      *) target=$room ;;     # a file beside it
    esac
    [ "$target" = "$room" ] && continue
    [ "$target" != escape ] && [[ $rooms != *" $target "* ]] && continue # not a folder of ours
    if [[ " ${may[$room]} " != *" $target "* ]]; then
      echo "check-includes: $file includes \"$include\": $room/ may include only ${may[$room]:-itself}" >&2
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$room" --include='*.h' --include='*.cpp' || true)
done
exit $status
