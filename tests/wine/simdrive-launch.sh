#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the Linux simulated drive for a test running under Wine, and makes its pty the COM
# port the Wine prefix maps to LINK. Usage: simdrive-launch.sh DIR LINK SIMDRIVE [ARG...]
# DIR receives pid, port (the pty path, written once LINK points at it), stdout.txt,
# stderr.txt and exit (the drive's exit code).
dir=$1 link=$2 simdrive=$3
shift 3
exec </dev/null >/dev/null 2>&1 # never hold the test's own output open
"$simdrive" "$@" >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
pid=$!
echo "$pid" >"$dir/pid"
while ! grep -q . "$dir/stdout.txt" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
path=$(head -n 1 "$dir/stdout.txt")
if [ -n "$path" ]; then
  ln -sfn "$path" "$link.new" && mv -T "$link.new" "$link"
  echo "$path" >"$dir/port.new" && mv "$dir/port.new" "$dir/port"
fi
wait "$pid"
echo $? >"$dir/exit.new" && mv "$dir/exit.new" "$dir/exit"
