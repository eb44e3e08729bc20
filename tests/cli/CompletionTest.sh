#!/bin/bash
# SPDX-License-Identifier: MIT
# korvane-cli's bash completion, sourced into bash with bash-completion as a user's shell has
# it: what a Tab offers after a few command lines, the ports from the real program.
# Arguments: the korvane-cli program, the completion file. Exit 77: bash-completion is absent.
set -u
cli=$(realpath "$1") # the test changes folder
completion=$2
bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $bash_completion ]]; then
    echo "skipped: $bash_completion is absent"
    exit 77
fi
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir rescue other
touch 00_0001.trk 00_0001.trk.map notes.txt range.img
export KORVANE_PORTS="$work/ttyKorvaneTest0:$work/ttyKorvaneTest1"

failures=0
# complete LINE: what a Tab at the end of LINE offers, sorted, one a line.
complete_line()
{
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$cli
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$cli ${line#korvane-cli }"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _korvane_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect LINE WORD...: exactly these are offered.
expect()
{
    local line=$1
    shift
    local got wanted
    got=$(complete_line "$line")
    wanted=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: \"$line\" offers [$(echo $got)], not [$(echo $wanted)]"
        failures=$((failures + 1))
    fi
}

expect "korvane-cli " ports read write send export status help --help --version
expect "korvane-cli st" status
expect "korvane-cli status --" --dir --json --help
expect "korvane-cli export --" --dir --from --to --maps --overwrite --help
expect "korvane-cli read --re" --resume --retries
expect "korvane-cli write --s" --source --skip-same
expect "korvane-cli send --port x --" --port --baud --error-marker --json --script --help
expect "korvane-cli read --baud 115" 115200
# Folders after --dir, in either spelling; track files and maps (and folders) after --maps.
expect "korvane-cli status --dir " other rescue
expect "korvane-cli export --dir=r" rescue
expect "korvane-cli export --maps " 00_0001.trk 00_0001.trk.map other rescue
# Any file for the image and a write's source.
expect "korvane-cli export --from 0,0,0 --to 1,F r" range.img rescue
expect "korvane-cli write --source n" notes.txt
# The ports korvane-cli lists, the virtual ones of KORVANE_PORTS among them.
expect "korvane-cli read --port $work/ttyKorvane" "$work/ttyKorvaneTest0" "$work/ttyKorvaneTest1"
expect "korvane-cli send --port $work/ttyKorvaneTest1" "$work/ttyKorvaneTest1"
# Nothing to offer for a value to be typed.
expect "korvane-cli read --from "

if ((failures > 0)); then
    echo "$failures of the completions differ"
    exit 1
fi
echo "every completion as expected"
