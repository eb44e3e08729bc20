#!/usr/bin/env bash
# Builds both packages: the Windows zip (scripts/build-windows.sh,
# build/windows/korvane-windows-x86_64.zip) and the Debian package of a release build of its own
# (build/package/korvane_<version>_<arch>.deb, through CPack: cmake/Packaging.cmake).
#   --deb-only   just the Debian package (the test command builds the zip in its Windows stage)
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
# A unity build: the Qt headers parsed once per batch of sources, not once per source, which
# takes this build from over two minutes to under one on two cores (the test command runs it).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON
cmake --build "$dir" --target korvane-package-contents
rm -f "$dir"/korvane_*.deb
(cd "$dir" && cpack -G DEB)
debs=("$dir"/korvane_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single .deb in $dir" >&2
  exit 1
fi
deb=${debs[0]}

# The package as installed: the desktop entry must validate, and the icon it names must be there.
look=$(mktemp -d)
trap 'rm -rf "$look"' EXIT
dpkg-deb -x "$deb" "$look"
entry=$look/usr/share/applications/korvane.desktop
desktop-file-validate "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
found=$(find "$look/usr/share/icons/hicolor" -path "*/apps/$icon.png" 2>/dev/null)
[ -n "$found" ] || { echo "package: the desktop entry's Icon=$icon is not in the package's hicolor theme" >&2; exit 1; }

if [ $zip = yes ]; then echo "package: build/windows/korvane-windows-x86_64.zip"; fi
echo "package: $deb"
