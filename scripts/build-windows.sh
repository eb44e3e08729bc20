#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Korvane for 64-bit Windows (preset "windows", MinGW-w64) and packs
# build/windows/korvane-windows-x86_64.zip: korvane.exe with its icon, korvane-cli.exe (the same
# jobs at the console), the Qt DLLs, platforms/, styles/ and the MinGW runtime, so that it runs on
# a Windows 10 or 11 PC with nothing else installed, with the README, Korvane's licence and the
# licences of what it carries. build/windows/korvane-<version>-setup.exe installs the same files
# (CPack's NSIS generator, cmake/PackagingWindows.cmake). The test programs are built too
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

# What the licences ask to travel with the programs; THIRD-PARTY-NOTICES.txt says which is whose.
# The texts are Debian's, of the very packages the DLLs above come from or were built from.
cp README.md "$stage/README.md"
cp LICENSE "$stage/LICENSE.txt"
cp build/windows/packaging/THIRD-PARTY-NOTICES.txt "$stage/"
licenses=$stage/licenses
mkdir "$licenses"
cp /usr/share/common-licenses/LGPL-3 "$licenses/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$licenses/GPL-3.txt"
cp /usr/share/doc/libqt6core6/copyright "$licenses/Qt-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/GCC-copyright.txt"
sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\.$/p' \
  /usr/share/doc/gcc-mingw-w64-base/copyright >"$licenses/GCC-runtime-library-exception.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$licenses/MinGW-w64-copyright.txt"
for f in "$licenses"/*.txt; do
  [ -s "$f" ] || { echo "build-windows: $f came out empty" >&2; exit 1; }
done
grep -q 'Grant of Additional Permission' "$licenses/GCC-runtime-library-exception.txt" ||
  { echo "build-windows: the GCC Runtime Library Exception is not whole in $licenses" >&2; exit 1; }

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

# The installer of the same folder; its name carries the version project() gives.
rm -f build/windows/korvane-*-setup.exe
(cd build/windows && cpack --config CPackConfig.cmake >cpack.log) ||
  { cat build/windows/cpack.log >&2; echo "build-windows: cpack failed" >&2; exit 1; }
setups=(build/windows/korvane-*-setup.exe)
[ -f "${setups[0]}" ] || { echo "build-windows: cpack made no installer in build/windows" >&2; exit 1; }
echo "build-windows: ${setups[0]} ($(du -h "${setups[0]}" | cut -f1))"
