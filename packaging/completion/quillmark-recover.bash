# bash completion for quillmark-recover

# The numbers and device nodes that "quillmark-recover devices" lists.
_quillmark_recover_sources()
{
    quillmark-recover devices 2>/dev/null | awk '
        $1 ~ /^[0-9]+$/ { print $1 }
        { for (i = 2; i <= NF; i++) if ($i ~ /^\/dev\//) print $i }'
}

_quillmark_recover()
{
    local cur prev words cword
    _init_completion || return

    local commands="devices scan recover image --help --version"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local command=${words[1]}

    case $prev in
        --session)
            _filedir qms
            return
            ;;
        --save)
            _filedir qms
            return
            ;;
        --json)
            _filedir json
            return
            ;;
        --map)
            _filedir map
            return
            ;;
        --to)
            if [[ $command == image ]]; then
                _filedir
            else
                _filedir -d
            fi
            return
            ;;
        --source)
            COMPREPLY=($(compgen -W "$(_quillmark_recover_sources)" -- "$cur"))
            _filedir
            return
            ;;
        --sort-by)
            COMPREPLY=($(compgen -W "date type" -- "$cur"))
            return
            ;;
        --name | --type | --since | --until | --min-size | --max-size | --retries)
            return
            ;;
    esac

    local options
    case $command in
        scan) options="--list --json --save --session --force --help" ;;
        recover) options="--to --json --session --source --force --name --type --deleted-only --raw-only
                          --since --until --min-size --max-size --sort-by --help" ;;
        image) options="--to --map --retries --reverse --help" ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # SOURCE: a number or node from "devices", or an image file.
    COMPREPLY=($(compgen -W "$(_quillmark_recover_sources)" -- "$cur"))
    _filedir
} &&
    complete -F _quillmark_recover quillmark-recover
