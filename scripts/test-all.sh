#!/usr/bin/env bash
# What follows the default build and tests (scripts/test.sh): the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan", build/asan), then a bounded
# fuzz run (scripts/fuzz.sh, FUZZ_SECONDS per target, default 60). Prints each part's wall time.
# The ThreadSanitizer build (preset "tsan", tests/tsan.supp) runs by hand for now:
#   cmake --preset tsan && cmake --build --preset tsan && ctest --preset tsan
# Exits at the first part that fails.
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
part "fuzz (build and ${FUZZ_SECONDS:-60} s per target)" scripts/fuzz.sh
echo "test-all: everything took $((SECONDS - total)) s"
