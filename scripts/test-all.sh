#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What follows the default build and tests (scripts/test.sh): the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan", build/asan), the job paths
# (the window, korvane-cli, link and transfer tests) under ThreadSanitizer (preset "tsan", build/tsan,
# tests/tsan.supp: only Qt's and GLib's own threads), then a bounded fuzz run (scripts/fuzz.sh,
# FUZZ_SECONDS per target, default 60). Prints each part's wall time. Exits at the first part
# that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen

part() {
  local name=$1 start=$SECONDS
  shift
  echo "test-all: $name"
  "$@"
  echo "test-all: $name took $((SECONDS - start)) s"
}

total=$SECONDS
part "asan configure" cmake --preset asan
part "asan build" cmake --build --preset asan
part "asan tests" ctest --preset asan
part "tsan configure" cmake --preset tsan
part "tsan build" cmake --build --preset tsan
part "tsan tests" ctest --preset tsan
part "fuzz (build and ${FUZZ_SECONDS:-60} s per target)" scripts/fuzz.sh
echo "test-all: everything took $((SECONDS - total)) s"
