#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for FUZZ_SECONDS (default 60; 0 runs the seeds once), all side by
# side, one per core.
# Exits non-zero when a target finds a crash, a leak or a broken invariant; the input that did
# it is kept in build/fuzz/artifacts/<target>/ and the run's output in build/fuzz/<target>.log.
# Inputs that reached new code stay in build/fuzz/corpus/<target>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "fuzz: FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi
# 0 runs the seeds once and stops (libFuzzer itself would read 0 as "no limit").
if [ "$seconds" -eq 0 ]; then
  limit=(-runs=0)
else
  limit=(-max_total_time="$seconds")
fi
targets=(fuzz_codec fuzz_receive_read fuzz_drive_image fuzz_maps fuzz_drive_write fuzz_script fuzz_cli_args
         fuzz_settings)
# The longest input each target gets: the codec wants a sector's dump with room to spare, the
# receive target a few sectors' worth of answers, the drive image target a choice for each item
# of a few passes over a few tracks and a size for each chunk, the maps target a map of a
# thousand blocks or a folder of a few files, the drive write target choices for a few sectors'
# items (a data stream takes one now and then); a script, a command line or a settings file
# needs no more than a few screens of text.
declare -A max_len=([fuzz_codec]=4096 [fuzz_receive_read]=8192 [fuzz_drive_image]=4096 [fuzz_maps]=4096
                    [fuzz_drive_write]=4096 [fuzz_script]=4096 [fuzz_cli_args]=1024 [fuzz_settings]=4096)
# The longest an input may take, in seconds, where it is less than the 10 the others get: reading
# a folder's maps must never wait, and the settings file is read as the window starts, where a
# second is already too long.
declare -A timeout=([fuzz_maps]=1 [fuzz_settings]=1)

cmake --preset fuzz >/dev/null
# Named here: the build preset's own list of targets need not hold every one.
cmake --build --preset fuzz --target "${targets[@]}"

# Absolute paths: the targets that run jobs move into a directory of their own for the track files.
root=$PWD
pids=()
for target in "${targets[@]}"; do
  work=$root/build/fuzz/corpus/$target
  artifacts=$root/build/fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  build/fuzz/tests/fuzz/$target "${limit[@]}" -max_len="${max_len[$target]}" \
    -timeout="${timeout[$target]:-10}" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$root/tests/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=build/fuzz/$target.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*//')
    echo "fuzz: $target: ${runs:-?} runs in ${seconds} s, $coverage"
  else
    status=1
    echo "fuzz: $target FAILED, see $log; the input is in build/fuzz/artifacts/$target/:" >&2
    grep -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
  fi
done
exit $status
