#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows stage of the test command: builds the Windows zip, the installer and the Windows
# test programs (scripts/build-windows.sh), makes a fresh Wine prefix whose COM ports lead to the
# simulated drive, runs the Windows suite under Wine against the Linux simulated drive (built by
# the default preset, as scripts/test.sh does first), then installs, runs and removes the
# installer in that prefix (scripts/test-installer.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build-windows.sh
KORVANE_QT_MINGW=$(scripts/qt-mingw.sh)
export KORVANE_QT_MINGW
# The Linux side: the simulated drive and the modem-line shim Wine is given.
cmake --build --preset default --target korvane-simdrive korvane_modem_shim

export KORVANE_WINEPREFIX=$root/build/windows/wine/prefix
export KORVANE_WINE_PORTS_DIR=$root/build/windows/wine/ports
scripts/wine-prefix.sh "$KORVANE_WINEPREFIX" "$KORVANE_WINE_PORTS_DIR"
export WINEPREFIX=$KORVANE_WINEPREFIX
# One wineserver for the whole run instead of one per test program, and the prefix's own
# services started now, with no output of the tests' to hold open.
shim=$root/build/default/tests/wine/korvane_modem_shim.so
LD_PRELOAD=$shim /usr/lib/wine/wineserver -p
LD_PRELOAD=$shim WINEDEBUG=-all /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  pkill -f "$root/build/default/tools/simdrive/korvane-simdrive" 2>/dev/null || true
}
trap stop EXIT

ctest --preset windows

# The installer wants the prefix to itself: no persistent wineserver, so that it can wait for
# the uninstaller's copy of itself to end.
/usr/lib/wine/wineserver -k 2>/dev/null || true
started=$SECONDS
scripts/test-installer.sh "$KORVANE_WINEPREFIX"
echo "test-windows: the installer stage took $((SECONDS - started)) s"
