#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Korvane needs to build, test and run. Safe to run again:
# only what is missing is installed. As root it runs apt-get; otherwise it prints the command.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libqt6test6
  libgtest-dev
  fonts-liberation2 fonts-dejavu-core   # the nearest fonts to the window's, the log's and the command line's
  clang libclang-rt-14-dev              # fuzzing and sanitizers
  xvfb xauth                            # a virtual display for screenshots and headless runs
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64   # the Windows build
  wine64                                # the Windows tests
  gddrescue                             # ddrescuelog: the tests check every sector map with it
  dpkg-dev file desktop-file-utils      # the Debian package: dpkg-shlibdeps, CPack's file check, the desktop entry's check
  lintian appstream man-db              # the package's checks: lintian, the metainfo's, the manual pages' (man -l)
  help2man librsvg2-bin                 # the manual pages from --help, the icons from their SVG
  bash-completion                       # the completion script's check
  nsis x11-utils                        # the Windows installer, and xwininfo to see its installed program's window
  icoutils                              # scripts/render-icons.sh: the Windows icon from the SVG
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps: missing packages. Run:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
