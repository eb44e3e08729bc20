#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt 6.4.2 (qtbase and qtserialport) for 64-bit Windows with Debian's MinGW-w64 (posix
# threads) into PREFIX: Core, Gui, Widgets, Test, SerialPort, the windows and offscreen
# platform plugins and the styles; shared, release. qtbase comes from Debian's source package,
# qtserialport from ../shared/third-party. About half an hour on two cores.
# Usage: build-qt-mingw.sh PREFIX
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${1:?usage: build-qt-mingw.sh PREFIX}")
work=$root/build/qt-mingw-src
serialport=${KORVANE_QTSERIALPORT_SRC:-$root/../shared/third-party/qtserialport-everywhere-src-6.4.2.tar.xz}
toolchain=$root/cmake/mingw-w64-x86_64.cmake

"$root/scripts/install-deps.sh"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # apt-get source needs a deb-src entry for the archive the binaries come from.
  if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
      [ -f "$f" ] || continue
      if [ "${f##*.}" = sources ]; then sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
      else sed -n 's/^deb /deb-src /p' "$f" >/etc/apt/sources.list.d/korvane-src.list; fi
    done
    apt-get update -q
  fi
  apt-get install -y -q --no-install-recommends dpkg-dev xz-utils
fi

mkdir -p "$work"
cd "$work"
if [ ! -d qtbase-everywhere-src-6.4.2 ]; then
  apt-get source --download-only qt6-base=6.4.2+dfsg-10 || apt-get source --download-only qt6-base
  tar -xf qt6-base_6.4.2*.orig.tar.xz
  [ -d qtbase-everywhere-src-6.4.2 ] || mv qtbase-everywhere-src-6.4.2* qtbase-everywhere-src-6.4.2 2>/dev/null || true
fi
[ -d qtserialport-everywhere-src-6.4.2 ] || tar -xJf "$serialport"

off=(sql network dbus opengl dynamicgl printsupport concurrent xml icu vulkan tabletevent)
bundled=(zlib pcre2 harfbuzz freetype png jpeg doubleconversion)
flags=()
for f in "${off[@]}"; do flags+=("-DFEATURE_$f=OFF"); done
for f in "${bundled[@]}"; do flags+=("-DFEATURE_system_$f=OFF"); done

cmake -S qtbase-everywhere-src-6.4.2 -B qtbase-build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${flags[@]}"
cmake --build qtbase-build
cmake --install qtbase-build

"$prefix/bin/qt-cmake" -S qtserialport-everywhere-src-6.4.2 -B qtserialport-build -G Ninja \
  -DQT_HOST_PATH=/usr -DCMAKE_BUILD_TYPE=Release
cmake --build qtserialport-build
cmake --install qtserialport-build
echo "build-qt-mingw: Qt for MinGW in $prefix"
