#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test (on Qt's offscreen platform: no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders keep to the rule between them (README: the rooms) before anything is built.
scripts/check-includes.sh
# Every source file carries the project's licence tag.
scripts/check-licence-tags.sh

scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset default
cmake --build --preset default
# With a temporary folder of its own, which the suite must leave as empty as it found it, even
# where a test kills a program of its own.
tmp=$(mktemp -d)
env -u TEST_TMPDIR TMPDIR="$tmp" ctest --preset default || { rm -rf "$tmp"; exit 1; }
if [ -n "$(ls -A "$tmp")" ]; then
    echo "test.sh: the suite left this in its temporary folder $tmp:" >&2
    (cd "$tmp" && find . -mindepth 1 | sort | sed 's/^/  /') >&2
    rm -rf "$tmp"
    exit 1
fi
rmdir "$tmp"

# The Windows build (the zip) and its suite under Wine against the simulated drive.
scripts/test-windows.sh

# The Debian package, installed (as root; otherwise it says what it skipped), the installed
# program started and the installed korvane-cli against the simulated drive, then removed.
scripts/test-package.sh

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the job paths
# under ThreadSanitizer, then a bounded fuzz run of the codec and the receive and job steps (FUZZ_SECONDS per target, default 60).
scripts/test-all.sh
