#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmark (tools/bench/README.md tells how to read it); arguments go to
# korvane-bench, e.g. --quick, or --kernel-workers as root for the steadiest figures. The read and
# write rows against the bare client are judged in pairs, the reference and the program in turns
# (the median of three), so the machine's drift lands on both sides alike: --pairs-only runs just
# them; --damage-only just the reads over the damage patterns (2 s a failed read, minutes; with
# --quick 50 ms and figures only).
# With --windows first, the Windows row instead: scripts/bench.sh --windows [--quick]
# [--workdir DIR] [--sectors N].
set -euo pipefail
cd "$(dirname "$0")/.."

# The Windows build's write job and a bare Win32 client of it, under Wine against the Linux
# simulated drive (tools/winbench). Builds what it needs: the windows preset's benchmark
# targets in build/windows, the drive and the modem-line shim in $KORVANE_LINUX_BUILD (default
# build/default); and a Wine prefix of its own, made once, whose COM ports lead to the drive.
windows_bench() {
  wb_workdir='' wb_temporary=''
  local root=$PWD args=()
  while [ $# -gt 0 ]; do
    case $1 in
      --quick) args+=(--quick) ;;
      --workdir) [ $# -ge 2 ] || { echo "bench.sh: --workdir needs a folder" >&2; return 2; }
                 wb_workdir=$(realpath -m "$2"); shift ;;
      --sectors) [ $# -ge 2 ] || { echo "bench.sh: --sectors needs a number" >&2; return 2; }
                 args+=(--sectors "$2"); shift ;;
      *) echo "bench.sh --windows: unknown option $1 (--quick, --workdir DIR, --sectors N)" >&2; return 2 ;;
    esac
    shift
  done

  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine64 >/dev/null \
     || ! dpkg-query -W qt6-base-dev libgtest-dev >/dev/null 2>&1; then
    scripts/install-deps.sh || return 2
  fi
  KORVANE_QT_MINGW=$(scripts/qt-mingw.sh) || return 2
  export KORVANE_QT_MINGW
  cmake --preset windows >/dev/null || return 2
  cmake --build --preset windows --target korvane-winbench || return 2
  local linux=${KORVANE_LINUX_BUILD:-$root/build/default}
  if [ ! -f "$linux/build.ninja" ]; then
    cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 2
  fi
  cmake --build "$linux" --target korvane-simdrive korvane_modem_shim || return 2
  export KORVANE_LINUX_BUILD=$linux

  export KORVANE_WINEPREFIX=$root/build/windows/wine/bench-prefix
  export KORVANE_WINE_PORTS_DIR=$root/build/windows/wine/bench-ports
  export KORVANE_WINE_COM_FIRST=${KORVANE_WINE_COM_FIRST:-5}
  if [ ! -f "$KORVANE_WINEPREFIX/system.reg" ] || [ ! -L "$KORVANE_WINE_PORTS_DIR/COM$KORVANE_WINE_COM_FIRST" ]; then
    KORVANE_WINE_COM_COUNT=1 scripts/wine-prefix.sh "$KORVANE_WINEPREFIX" "$KORVANE_WINE_PORTS_DIR" || return 2
  fi
  if [ -z "$wb_workdir" ]; then
    wb_workdir=$(mktemp -d "${TMPDIR:-/tmp}/korvane-winbench-XXXXXX") || return 2
    wb_temporary=1
  fi
  mkdir -p "$wb_workdir" || return 2

  # One wineserver for the run, with the prefix's own services started before any timing.
  export WINEPREFIX=$KORVANE_WINEPREFIX
  local shim=$linux/tests/wine/korvane_modem_shim.so
  trap windows_stop EXIT
  LD_PRELOAD=$shim /usr/lib/wine/wineserver -p || return 2
  LD_PRELOAD=$shim WINEDEBUG=-all /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || return 2
  local code=0
  tests/wine/run-test.sh build/windows/tools/winbench/korvane-winbench.exe --workdir "$wb_workdir" "${args[@]}" \
    || code=$?
  # Other work on the machine stretches both sides' waits: the figures compare on a quiet one.
  echo "machine load meanwhile: $(cut -d' ' -f1 /proc/loadavg) (1-minute average, this run included) on $(nproc) CPUs"
  return "$code"
}

windows_stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  # A drive the run could not stop (it was interrupted): its launcher left the pid.
  local pidfile
  for pidfile in "$wb_workdir"/*/pid; do
    if [ -f "$pidfile" ] && [ ! -f "${pidfile%pid}exit" ]; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
    fi
  done
  if [ -n "$wb_temporary" ]; then
    rm -rf "$wb_workdir"
  elif [ -n "$wb_workdir" ]; then
    echo "bench.sh: the jobs' files are in $wb_workdir" >&2
  fi
}

if [ "${1:-}" = "--windows" ]; then
  shift
  windows_bench "$@"
  exit 0
fi

if ! command -v cmake >/dev/null || ! dpkg-query -W qt6-serialport-dev >/dev/null 2>&1; then
  scripts/install-deps.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default --target korvane-bench korvane-simdrive
exec build/default/tools/bench/korvane-bench "$@"
