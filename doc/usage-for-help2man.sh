#!/bin/sh
# SPDX-License-Identifier: MIT
# Stands in for the program $KORVANE_MAN_PROGRAM when help2man asks it, so the manual page gets a
# synopsis: the --help text's "Usage:" block, one form a line with its continuation lines joined,
# becomes "Usage: FORM" and "  or:  FORM" lines, which help2man reads as the synopsis. Everything
# else, and every other option (--version), is the program's own.
set -eu
if [ "${1:-}" != --help ]; then exec "$KORVANE_MAN_PROGRAM" "$@"; fi
help=$("$KORVANE_MAN_PROGRAM" --help)
printf '%s\n' "$help" | awk '
  function flush() { if (form != "") print (forms++ ? "  or:  " : "Usage: ") form; form = "" }
  !seen && /^Usage:$/ { inside = 1; seen = 1; next }
  inside && /^$/ { flush(); inside = 0; print; next }
  inside && /^  [^ ]/ { flush(); form = substr($0, 3); next }
  inside { sub(/^ +/, " "); form = form $0; next }
  { print }
  END { flush() }'
