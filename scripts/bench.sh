#!/usr/bin/env bash
# Builds and runs the benchmark (tools/bench/README.md tells how to read it); arguments go to
# korvane-bench, e.g. --quick, or --kernel-workers as root for the steadiest figures.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v cmake >/dev/null || ! dpkg-query -W qt6-serialport-dev >/dev/null 2>&1; then
  scripts/install-deps.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default --target korvane-bench korvane-simdrive
exec build/default/tools/bench/korvane-bench "$@"
