#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Wine prefix the Windows tests run in: a fresh prefix whose COM ports COM5 to COM8
# lead to links in PORTS_DIR, which each simulated drive points at its own pseudo-terminal.
# Usage: wine-prefix.sh PREFIX PORTS_DIR
set -euo pipefail
prefix=$(realpath -m "$1") ports=$(realpath -m "$2")
wine=${KORVANE_WINE:-/usr/lib/wine/wine64}
server=${KORVANE_WINESERVER:-/usr/lib/wine/wineserver}
first=${KORVANE_WINE_COM_FIRST:-5} count=${KORVANE_WINE_COM_COUNT:-4}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

"$server" -k 2>/dev/null || true
rm -rf "$prefix" "$ports"
mkdir -p "$prefix" "$ports"
"$wine" wineboot -i >/dev/null 2>&1
for ((n = first; n < first + count; n++)); do
  ln -sfn /dev/null "$ports/COM$n" # until a drive points it at its pty
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$ports/COM$n" /f >/dev/null 2>&1
done
# Wine reads its port map when the prefix starts.
"$server" -k 2>/dev/null || true
"$server" -w
echo "wine-prefix: $prefix, COM$first to COM$((first + count - 1)) in $ports"
