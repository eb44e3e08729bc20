# SPDX-License-Identifier: MIT
# Bash completion for korvane-cli: its commands, each one's options, folders after --dir, files
# for an image, a map, a source or a script, and the ports `korvane-cli ports` lists after --port.

_korvane_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "ports read write send export status help --help --version" -- "$cur")
        return
    fi
    local command=${words[1]}

    case $prev in
        --port)
            local ports
            ports=$("$1" ports 2>/dev/null)
            local IFS=$'\n'
            mapfile -t COMPREPLY < <(compgen -W "$ports" -- "$cur")
            return
            ;;
        --dir)
            _filedir -d
            return
            ;;
        --maps)
            _filedir '@(trk|map)'
            return
            ;;
        --source | --script)
            _filedir
            return
            ;;
        --baud)
            mapfile -t COMPREPLY < <(compgen -W "110 300 600 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 256000" -- "$cur")
            return
            ;;
        --from | --to | --buffer | --bytes | --retries | --skip-after | --error-marker)
            return
            ;;
    esac
    $split && return

    local options
    case $command in
        read) options="--port --baud --from --to --buffer --resume --overwrite --retries --skip-after --dir --error-marker --json" ;;
        write) options="--port --baud --from --to --source --bytes --buffer --verify --skip-same --yes --error-marker --json" ;;
        send) options="--port --baud --error-marker --json --script" ;;
        export) options="--dir --from --to --maps --overwrite" ;;
        status) options="--dir --json" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # export's one word that is no option is the image to write.
    [[ $command == export ]] && _filedir
}
complete -F _korvane_cli korvane-cli korvane-cli.exe
