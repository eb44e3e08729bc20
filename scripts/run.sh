#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs Korvane against the simulated drive: no hardware needed.
# The drive's pseudo-terminal is offered first in the port list; its disk image and the track
# files a read job writes are in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
run.sh: no display. Korvane is a desktop program; any of these gives it one:
  - run this command inside a desktop session (or over ssh -X);
  - QT_QPA_PLATFORM=vnc scripts/run.sh   then point a VNC viewer at localhost:5900;
  - xvfb-run -a scripts/run.sh           (a virtual display nobody sees; for scripted use).
MSG
  exit 1
fi

if ! command -v cmake >/dev/null || ! dpkg-query -W qt6-serialport-dev >/dev/null 2>&1; then
  scripts/install-deps.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default --target korvane korvane-simdrive

demo="$root/build/demo"
mkdir -p "$demo"
image="$demo/disk.img"
geometry=16,2,32   # tracks, heads, sectors per track
create=()
[ -f "$image" ] || create=(--create 1)
# A source file for a write job: four sectors.
[ -f "$demo/source.bin" ] || head -c 2048 /dev/urandom > "$demo/source.bin"

out="$demo/simdrive.out"
"$root/build/default/tools/simdrive/korvane-simdrive" --image "$image" --geometry "$geometry" "${create[@]}" >"$out" &
sim=$!
trap 'kill $sim 2>/dev/null' EXIT
port=""
for _ in $(seq 100); do
  port=$(head -n 1 "$out" 2>/dev/null || true)
  [ -n "$port" ] && break
  kill -0 $sim 2>/dev/null || { echo "run.sh: the simulated drive did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "run.sh: the simulated drive gave no port" >&2; exit 1; }

cat <<MSG
Simulated drive on $port (image $image: 16 tracks, 2 heads, 32 sectors of 512 bytes).
In Korvane: Connect, type /2 and Enter to see the drive answer.
  Read:  choose Read, set the track, head and sector fields, press Enter T, then Start.
         Track files (HH_TTTT.trk) appear in $demo.
  Write: choose Write, set the range, Enter T, Start, and pick $demo/source.bin.
MSG
cd "$demo"
KORVANE_PORTS="$port${KORVANE_PORTS:+:$KORVANE_PORTS}" "$root/build/default/window/korvane"
