#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package stage of the test command: builds the Debian package (scripts/package.sh
# --deb-only), runs lintian on it, installs it with apt-get, validates the installed desktop
# entry, metainfo and manual pages, starts the installed program on Qt's offscreen
# platform, runs the installed korvane-cli against the simulated drive (built by the default
# preset, as scripts/test.sh does first), then removes the package again. Installing needs
# root; otherwise it says what it skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: skipped (installing the .deb needs root): building, installing, starting" \
       "/usr/bin/korvane and reading the simulated drive with /usr/bin/korvane-cli"
  exit 0
fi
# A developer's own installation stays as it is.
if dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "install ok installed"; then
  echo "test-package: skipped: the package korvane is installed already; remove it to run this stage"
  exit 0
fi
simdrive=$root/build/default/tools/simdrive/korvane-simdrive
[ -x "$simdrive" ] || { echo "test-package: no $simdrive (cmake --build --preset default first)" >&2; exit 1; }

scripts/package.sh --deb-only
deb=$(ls build/package/korvane_*.deb)
version=$(dpkg-deb -f "$deb" Version)

# What a distribution's reviewer runs first: any error or warning fails, save those the
# overrides file names, each under a comment with its reason.
awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
     { if (!reason) { print "test-package: doc/lintian-overrides: no reason given for: " $0 > "/dev/stderr"; bad = 1 } }
     END { exit bad }' doc/lintian-overrides
lintian --info --fail-on error,warning "$deb"
echo "test-package: lintian passes $deb"

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
  if dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvane >/dev/null || true
  fi
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$deb"

# The installed files' own checks, and the programs' answers to --help and --version with no
# display at all: help2man asks them so at build time.
desktop-file-validate /usr/share/applications/org.korvane.Korvane.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.korvane.Korvane.metainfo.xml
# Each page with its NAME and an option its program's --help names.
for entry in korvane:--version korvane-cli:--port; do
  program=${entry%%:*} option=${entry#*:}
  page=/usr/share/man/man1/$program.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$tmp/$program.man") \
    || { echo "test-package: man -l $page failed: $warnings" >&2; exit 1; }
  [ -z "$warnings" ] || { echo "test-package: man -l $page warns: $warnings" >&2; exit 1; }
  grep -q "^NAME" "$tmp/$program.man" && grep -q -- "$option" "$tmp/$program.man" \
    || { echo "test-package: $page lacks its NAME or the options:" >&2; cat "$tmp/$program.man" >&2; exit 1; }
done
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb /usr/bin/korvane --version)
[ "$answer" = "korvane $version" ] || { echo "test-package: korvane --version says \"$answer\", the package is $version" >&2; exit 1; }
answer=$(/usr/bin/korvane-cli --version)
[ "$answer" = "korvane-cli $version" ] || { echo "test-package: korvane-cli --version says \"$answer\", the package is $version" >&2; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb /usr/bin/korvane --help | grep -q "^Usage: korvane" \
  || { echo "test-package: korvane --help with no display printed no usage" >&2; exit 1; }
completion=/usr/share/bash-completion/completions/korvane-cli
if [ -f cli/completion/korvane-cli.bash ]; then
  [ -f "$completion" ] || { echo "test-package: no $completion" >&2; exit 1; }
  bash -c ". /usr/share/bash-completion/bash_completion && . $completion && complete -p korvane-cli" >/dev/null \
    || { echo "test-package: $completion sets no completion for korvane-cli" >&2; exit 1; }
fi
echo "test-package: the desktop entry, the metainfo and the manual pages validate; korvane answers --help and --version with no display, korvane-cli --version"

# The installed program comes up and keeps running until it is told to stop. Its settings go to
# a folder of the test's own, not the user's.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config
mkdir -p "$HOME"
QT_QPA_PLATFORM=offscreen /usr/bin/korvane 2>"$tmp/korvane.err" &
gui=$!
pids+=("$gui")
sleep 3
if ! kill -0 "$gui" 2>/dev/null; then
  status=0
  wait "$gui" || status=$?
  echo "test-package: /usr/bin/korvane ended by itself (status $status):" >&2
  cat "$tmp/korvane.err" >&2
  exit 1
fi
kill -TERM "$gui"
status=0
wait "$gui" || status=$?
if [ "$status" -ne 143 ]; then   # 128 + SIGTERM: ended by our signal, not by a crash
  echo "test-package: /usr/bin/korvane ended with status $status on SIGTERM:" >&2
  cat "$tmp/korvane.err" >&2
  exit 1
fi
echo "test-package: /usr/bin/korvane came up offscreen and ended on SIGTERM"

# The installed korvane-cli: the port list (one path a line), and a read of track 0, head 0,
# sectors 0 to F from the simulated drive. Its image is laid out track by track, head by head
# within a track, so that range is the image's first 16 sectors, which the track file must
# hold byte for byte.
image=$tmp/disk.img
exec 3< <(exec "$simdrive" --image "$image" --geometry 2,1,32 --create 5)
pids+=("$!")
read -r port <&3 || { echo "test-package: the simulated drive gave no port" >&2; exit 1; }
KORVANE_PORTS=$port /usr/bin/korvane-cli ports >"$tmp/ports"
grep -qxF "$port" "$tmp/ports" || { echo "test-package: korvane-cli ports does not list $port:" >&2; cat "$tmp/ports" >&2; exit 1; }
mkdir "$tmp/read"
/usr/bin/korvane-cli read --port "$port" --baud 9600 --from 0,0,0 --to 0,F --dir "$tmp/read"
cmp <(head -c $((16 * 512)) "$image") "$tmp/read/00_0000.trk"
echo "test-package: /usr/bin/korvane-cli read 16 sectors from the simulated drive, the same bytes as its image"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvane
[ ! -e /usr/bin/korvane ] || { echo "test-package: /usr/bin/korvane is still there after the removal" >&2; exit 1; }
echo "test-package: installed, ran and removed $deb"
