# bash completion for vyrk
_vyrk()
{
    local cur prev words cword
    _init_completion || return

    local commands="scan identify save diff apply isdu set-network"
    local common="--json --quiet --port --udp-port --local-udp-port --tcp --udp --timeout --resends --jobs --help"

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
        --port|--udp-port|--local-udp-port|--timeout|--resends|--jobs)
            return ;;
        -o|--output|--log)
            _filedir
            return ;;
    esac
    local command=${words[1]} options=$common
    case $command in
        save) options+=" -o --output" ;;
        apply|isdu|set-network) options+=" --log" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        diff|apply)
            # The configuration file comes first.
            local i args=0
            for ((i = 2; i < cword; i++)); do
                [[ ${words[i]} != -* && ${words[i-1]} != @(--port|--udp-port|--local-udp-port|--timeout|--resends|--jobs|--log) ]] && ((args++))
            done
            [[ $args -eq 0 ]] && _filedir json
            ;;
        isdu)
            # vyrk isdu ADDR PORT read|write …
            [[ $cword -eq 4 ]] && COMPREPLY=($(compgen -W "read write" -- "$cur"))
            ;;
    esac
}
complete -F _vyrk vyrk
