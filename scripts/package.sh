#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages: the Windows zip and installer (scripts/build-windows.sh,
# build/windows/korvane-windows-x86_64.zip, korvane-<version>-setup.exe) and the Debian package of a release build of its own
# (build/package/korvane_<version>_<arch>.deb, through CPack: cmake/Packaging.cmake).
#   --deb-only   just the Debian package (the test command builds the zip in its Windows stage)
# KORVANE_MAINTAINER in the environment names the package's maintainer in place of the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

zip=yes
case "${1:-}" in
  "") ;;
  --deb-only) zip=no ;;
  *) echo "usage: scripts/package.sh [--deb-only]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
if [ $zip = yes ]; then scripts/build-windows.sh; fi

dir=build/package
# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound
# at once), as a distribution's build passes them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
# Less their -g: the package holds the programs stripped and has no debug symbols package, so
# the debug information would only lengthen the build.
cxxflags=$(sed -E 's/(^| )-g( |$)/ /g' <<<"$cxxflags")
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The release's date, as dpkg-buildpackage sets it: help2man dates the manual pages by it, so
# they are the same bytes in every build of a release.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l doc/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# A distributor's maintainer when set; else the project's default again, not the last run's.
if [ -n "${KORVANE_MAINTAINER:-}" ]; then maintainer=(-DKORVANE_MAINTAINER="$KORVANE_MAINTAINER")
else maintainer=(-UKORVANE_MAINTAINER); fi
# A unity build: the Qt headers parsed once per batch of sources, not once per source, which
# takes this build from over two minutes to under one on two cores (the test command runs it).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${maintainer[@]}"
cmake --build "$dir" --target korvane-package-contents
rm -f "$dir"/korvane_*.deb
(cd "$dir" && cpack -G DEB)
debs=("$dir"/korvane_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single .deb in $dir" >&2
  exit 1
fi
deb=${debs[0]}
# One version: the changelog's newest entry must be the release project() names.
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l doc/changelog -S Version)
if [ "$logged" != "$version" ]; then
  echo "package: doc/changelog's newest entry is $logged, the package (project()) is $version: add an entry" >&2
  exit 1
fi

# The package as installed: the desktop entry must validate, and the icon it names must be there
# at every size (scripts/test-package.sh checks the rest).
look=$(mktemp -d)
trap 'rm -rf "$look"' EXIT
dpkg-deb -x "$deb" "$look"
entry=$look/usr/share/applications/org.korvane.Korvane.desktop
desktop-file-validate "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 48 64 128 256; do
  png=$look/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || { echo "package: the desktop entry's Icon=$icon is not in the package at ${size}x${size}" >&2; exit 1; }
done
[ -f "$look/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "package: no scalable $icon.svg" >&2; exit 1; }

if [ $zip = yes ]; then
  echo "package: build/windows/korvane-windows-x86_64.zip"
  echo "package: $(ls build/windows/korvane-*-setup.exe)"
fi
echo "package: $deb"
