#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (on Qt's offscreen platform: no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset default
cmake --build --preset default
ctest --preset default

# The Windows build (the zip) and its suite under Wine against the simulated drive.
scripts/test-windows.sh

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded
# fuzz run of the codec and the receive and job steps (FUZZ_SECONDS per target, default 60).
scripts/test-all.sh
