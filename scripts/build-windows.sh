#!/usr/bin/env bash
# Cross-builds Korvane for 64-bit Windows (preset "windows", MinGW-w64) and packs
# build/windows/korvane-windows-x86_64.zip: korvane.exe with its icon, korvane-cli.exe (the same
# jobs at the console), the Qt DLLs, platforms/, styles/ and the MinGW runtime, so that it runs on
# a Windows 10 or 11 PC with nothing else installed. The test programs are built too
# (scripts/test-windows.sh runs them under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
KORVANE_QT_MINGW=$(scripts/qt-mingw.sh)
export KORVANE_QT_MINGW
echo "build-windows: Qt for MinGW in $KORVANE_QT_MINGW"

cmake --preset windows
cmake --build --preset windows

runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
         /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
         /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
stage=build/windows/package/korvane
rm -rf build/windows/package
mkdir -p "$stage/platforms" "$stage/styles"
cp build/windows/window/korvane.exe build/windows/cli/korvane-cli.exe "$stage/"
cp "$KORVANE_QT_MINGW"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$KORVANE_QT_MINGW/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$KORVANE_QT_MINGW"/plugins/styles/*.dll "$stage/styles/"
cp "${runtime[@]}" "$stage/"

# Every DLL the program and its plugins import must be in the package or be Windows' own.
objdump=x86_64-w64-mingw32-objdump
missing=$(for f in "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll; do
            "$objdump" -p "$f" | sed -n 's/^\s*DLL Name: //p'
          done | sort -u | while read -r dll; do
            [ -e "$stage/$dll" ] && continue
            case "${dll,,}" in
              api-ms-win-*|advapi32.dll|comdlg32.dll|d3d*.dll|dwmapi.dll|dwrite.dll|dxgi.dll|gdi32.dll|imm32.dll|\
              kernel32.dll|msvcrt.dll|netapi32.dll|ole32.dll|oleaut32.dll|setupapi.dll|shell32.dll|shlwapi.dll|\
              user32.dll|userenv.dll|uxtheme.dll|version.dll|winmm.dll|ws2_32.dll|wtsapi32.dll|authz.dll|\
              mpr.dll|ntdll.dll|bcrypt.dll|crypt32.dll|dnsapi.dll|iphlpapi.dll|secur32.dll|winspool.drv|\
              shcore.dll|cfgmgr32.dll) ;;
              *) echo "$dll" ;;
            esac
          done)
if [ -n "$missing" ]; then
  echo "build-windows: the package lacks: $missing" >&2
  exit 1
fi

zip=build/windows/korvane-windows-x86_64.zip
rm -f "$zip"
(cd build/windows/package && cmake -E tar cf ../korvane-windows-x86_64.zip --format=zip korvane)
echo "build-windows: $zip ($(du -h "$zip" | cut -f1))"
