# bash completion for lumenix: commands, their subcommands, options and files.
_lumenix()
{
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }
    local options="--home --config --log --os --debug --lenient --json --clock-per-byte
        --hortotal-per-byte --display --output -o --manufacturer --model --pnp-ids --help -h
        --version"
    case $prev in
        --home)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --config | --log | --output | -o | --pnp-ids)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --os | --display | --manufacturer | --model)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # The command is the first word that is neither an option nor its value.
    local i command="" sub=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --home | --config | --log | --os | --display | --output | -o | --manufacturer | \
                --model | --pnp-ids) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; elif [[ -z $sub ]]; then sub=${words[i]}; fi ;;
        esac
    done
    case $command in
        "") COMPREPLY=($(compgen -W "check vdif board catalog xserver idle setup" -- "$cur")) ;;
        vdif)
            if [[ -z $sub ]]; then
                COMPREPLY=($(compgen -W "dump compile from-edid" -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        catalog) [[ -z $sub ]] && COMPREPLY=($(compgen -W "index" -- "$cur")) ;;
        board) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -o filenames -F _lumenix lumenix
