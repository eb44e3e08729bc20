#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the prefix of Qt for MinGW that the Windows build uses, making it first if needed:
# $KORVANE_QT_MINGW when it names one; else build/qt-mingw/qt6.4.2-mingw-x86_64, unpacked from
# the prebuilt archive in ../shared/third-party when that is there (seconds), or built from
# the sources by scripts/build-qt-mingw.sh (about half an hour on two cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
holds_qt() { [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/bin/Qt6Widgets.dll" ]; }

if [ -n "${KORVANE_QT_MINGW:-}" ]; then
  holds_qt "$KORVANE_QT_MINGW" || { echo "qt-mingw: KORVANE_QT_MINGW=$KORVANE_QT_MINGW holds no Qt for MinGW" >&2; exit 1; }
  echo "$KORVANE_QT_MINGW"
  exit 0
fi
prefix=$root/build/qt-mingw/qt6.4.2-mingw-x86_64
if ! holds_qt "$prefix"; then
  archive=$root/../shared/third-party/qt6.4.2-mingw-x86_64.tar.xz
  mkdir -p "$root/build/qt-mingw"
  if [ -f "$archive" ]; then
    echo "qt-mingw: unpacking $archive" >&2
    rm -rf "$prefix"
    tar -xJf "$archive" -C "$root/build/qt-mingw"
  else
    echo "qt-mingw: no prebuilt Qt for MinGW; building it from the sources" >&2
    "$root/scripts/build-qt-mingw.sh" "$prefix" >&2
  fi
  holds_qt "$prefix" || { echo "qt-mingw: $prefix holds no Qt for MinGW" >&2; exit 1; }
fi
echo "$prefix"
