#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer stage of the Windows tests (scripts/test-windows.sh runs it after the zip):
# installs build/windows/korvane-<version>-setup.exe silently under Wine, checks it put the zip's
# files in %LOCALAPPDATA%\Programs\Korvane with its Start menu entries and uninstall key, starts
# the installed korvane.exe on a virtual display until its main window shows, lists the ports
# with the installed korvane-cli.exe, then removes it all with its uninstaller and checks that
# nothing of it is left. The prefix is PREFIX (the Windows tests' own, with their wineserver
# stopped) or, without one, a fresh prefix of its own; either way this stage owns its Wine
# processes while it runs. Usage: test-installer.sh [PREFIX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
wine=${KORVANE_WINE:-/usr/lib/wine/wine64}
server=${KORVANE_WINESERVER:-/usr/lib/wine/wineserver}
wait_s=600 # for the installer, the uninstaller and the window: generous, as the machine may be busy

fail() { echo "test-installer: $*" >&2; exit 1; }

setups=(build/windows/korvane-*-setup.exe)
[ ${#setups[@]} -eq 1 ] && [ -f "${setups[0]}" ] ||
  fail "build/windows holds no single korvane-<version>-setup.exe (scripts/build-windows.sh makes it)"
setup=$root/${setups[0]}
stage=$root/build/windows/package/korvane
[ -d "$stage" ] || fail "no $stage to compare the installation with (scripts/build-windows.sh makes it)"
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian's xvfb and x11-utils)"
done

first_port=COM${KORVANE_WINE_COM_FIRST:-5}
if [ $# -ge 1 ]; then
  prefix=$(realpath -m "$1")
  [ -d "$prefix/drive_c" ] || fail "$prefix is no Wine prefix"
else
  prefix=$root/build/windows/wine/installer-prefix
  KORVANE_WINE_COM_COUNT=1 scripts/wine-prefix.sh "$prefix" "$root/build/windows/wine/installer-ports"
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH LD_PRELOAD # the installed program finds its own
"$server" -k 2>/dev/null || true

tmp=$(mktemp -d)
gui= xvfb=
cleanup() {
  if [ -n "$gui" ]; then kill "$gui" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  "$server" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Until every program of the prefix has ended: the uninstaller runs on from a copy of itself
# after the one started has returned.
settle() {
  timeout "$wait_s" "$server" -w || fail "the prefix's programs were still running after ${wait_s} s"
}
win_env() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
has_key() { "$wine" reg query "$key" >/dev/null 2>&1; }
key_value() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }

instwin="$(win_env LOCALAPPDATA)\\Programs\\Korvane"
menuwin="$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Korvane"
inst=$(unix_path "$instwin")
menu=$(unix_path "$menuwin")
[ -n "$inst" ] && [ -n "$menu" ] || fail "Wine gave no paths for %LOCALAPPDATA% and %APPDATA%"
[ ! -e "$inst" ] && [ ! -e "$menu" ] && ! has_key || fail "the prefix holds an installation already"

# Silent, per user: no administrator asked for, the default folder taken.
"$wine" "$setup" /S || fail "$(basename "$setup") /S ended with status $?"
settle
[ -d "$inst" ] || fail "nothing installed in $instwin"
# The zip's files, byte for byte, and the uninstaller.
diff -r -x Uninstall.exe "$stage" "$inst" >"$tmp/diff" || { cat "$tmp/diff" >&2; fail "the installation differs from the zip's folder"; }
[ -f "$inst/Uninstall.exe" ] || fail "no Uninstall.exe in $instwin"
for lnk in Korvane.lnk "Uninstall Korvane.lnk"; do
  [ -f "$menu/$lnk" ] || fail "no Start menu entry $lnk in $menuwin"
done
has_key || fail "no uninstall key $key"
[ "$(key_value InstallLocation)" = "$instwin" ] || fail "the uninstall key's InstallLocation is '$(key_value InstallLocation)', not $instwin"
[ "$(key_value UninstallString)" = "\"$instwin\\Uninstall.exe\"" ] || fail "the uninstall key's UninstallString is '$(key_value UninstallString)'"
[ -n "$(key_value DisplayVersion)" ] || fail "the uninstall key has no DisplayVersion"
echo "test-installer: $(basename "$setup") /S installed Korvane $(key_value DisplayVersion) in $instwin"

# The installed program on a virtual display, with the platform plugin it carries: it is up
# when its main window shows, and it stays up until it is ended.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for ((i = 0; i < wait_s * 10; i++)); do
  grep -q '^[0-9][0-9]*$' "$tmp/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; fail "Xvfb ended by itself"; }
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$tmp/display" || fail "Xvfb named no display in ${wait_s} s"
export DISPLAY=:$(head -n1 "$tmp/display")
"$wine" "$inst/korvane.exe" >"$tmp/korvane.out" 2>&1 &
gui=$!
up=no
for ((i = 0; i < wait_s * 10; i++)); do
  if ! kill -0 "$gui" 2>/dev/null; then
    status=0
    wait "$gui" || status=$?
    gui=
    cat "$tmp/korvane.out" >&2
    fail "the installed korvane.exe ended by itself (status $status) before its window showed"
  fi
  if xwininfo -name Korvane 2>/dev/null | grep -q 'Map State: IsViewable'; then up=yes; break; fi
  sleep 0.1
done
[ $up = yes ] || fail "the installed korvane.exe showed no window in ${wait_s} s"
echo "test-installer: the installed korvane.exe came up: its window shows"

# korvane-cli.exe from the installation lists the prefix's ports, the first mapped one among them.
"$wine" "$inst/korvane-cli.exe" ports >"$tmp/ports" 2>"$tmp/ports.err" ||
  { cat "$tmp/ports.err" >&2; fail "the installed korvane-cli.exe ports ended with status $?"; }
tr -d '\r' <"$tmp/ports" | grep -qxF "$first_port" ||
  { cat "$tmp/ports" >&2; fail "the installed korvane-cli.exe ports does not list $first_port"; }
echo "test-installer: the installed korvane-cli.exe ports lists $first_port"

kill -0 "$gui" 2>/dev/null || fail "the installed korvane.exe ended by itself after its window showed"
# While the program runs, the uninstaller refuses and leaves the installation whole. Run in
# place (_?=), it returns only when done.
status=0
"$wine" "$inst/Uninstall.exe" /S "_?=$instwin" || status=$?
[ "$status" -ne 0 ] || fail "the uninstaller reported success while korvane.exe was running"
diff -r -x Uninstall.exe "$stage" "$inst" >/dev/null && has_key && [ -f "$menu/Korvane.lnk" ] ||
  fail "the uninstaller, refusing while korvane.exe ran, still removed some of the installation"
echo "test-installer: the uninstaller refused while korvane.exe ran (status $status) and left it whole"

kill "$gui"
wait "$gui" 2>/dev/null || true
gui=
settle

"$wine" "$inst/Uninstall.exe" /S || fail "Uninstall.exe /S ended with status $?"
settle
[ ! -e "$inst" ] || { find "$inst" >&2; fail "$instwin is still there after the uninstaller"; }
[ ! -e "$menu" ] || { find "$menu" >&2; fail "the Start menu folder $menuwin is still there after the uninstaller"; }
! has_key || fail "the uninstall key $key is still there after the uninstaller"
echo "test-installer: Uninstall.exe /S removed the folder, the Start menu entries and the uninstall key"
