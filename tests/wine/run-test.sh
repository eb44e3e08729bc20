#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one Windows test program under Wine: CTest's emulator for the Windows build. Sets up
# what the program needs around it: the prefix (made by scripts/test-windows.sh), the Qt and
# MinGW DLLs, the offscreen platform, the modem-line shim, and where the Linux simulated drive
# and its launcher are. Usage: run-test.sh PROGRAM.exe [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine=${KORVANE_WINE:-/usr/lib/wine/wine64}
linux_build=${KORVANE_LINUX_BUILD:-$root/build/default}

export WINEPREFIX=${KORVANE_WINEPREFIX:-$root/build/windows/wine/prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
qt=${KORVANE_QT_MINGW:?KORVANE_QT_MINGW names the Qt for MinGW prefix}
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; } # Wine's Z: is the Linux root
export WINEPATH="$(windows_path "$qt/bin");$(windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(windows_path "$qt/plugins")
export QT_QPA_PLATFORM=offscreen
export KORVANE_SIMDRIVE=${KORVANE_SIMDRIVE:-$linux_build/tools/simdrive/korvane-simdrive}
export KORVANE_WINE_LAUNCHER=$here/simdrive-launch.sh
export KORVANE_WINE_PORTS_DIR=${KORVANE_WINE_PORTS_DIR:-$root/build/windows/wine/ports}
export KORVANE_WINE_COM_FIRST=${KORVANE_WINE_COM_FIRST:-5}
export KORVANE_WINE_COM_COUNT=${KORVANE_WINE_COM_COUNT:-4}
if [ -z "${KORVANE_WINE_NO_SHIM:-}" ]; then
  export LD_PRELOAD=$linux_build/tests/wine/korvane_modem_shim.so${LD_PRELOAD:+:$LD_PRELOAD}
fi
exec "$wine" "$@"
