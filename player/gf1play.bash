# bash completion for gf1play: options, their fixed values, and module files.
_gf1play() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    case "$prev" in
        --card-memory) mapfile -t COMPREPLY < <(compgen -W "256 512 768 1024" -- "$cur"); return ;;
        --card-port) mapfile -t COMPREPLY < <(compgen -W "210 220 230 240 250 260" -- "$cur"); return ;;
        --card-irq) mapfile -t COMPREPLY < <(compgen -W "2 3 5 7 11 12 15" -- "$cur"); return ;;
        --card-dma) mapfile -t COMPREPLY < <(compgen -W "1 3 5 6 7" -- "$cur"); return ;;
        --voices) mapfile -t COMPREPLY < <(compgen -W "$(seq -s ' ' 14 32)" -- "$cur"); return ;;
        --render)
            # a WAV or FLAC file, a folder, or - for standard output
            mapfile -t COMPREPLY < <(compgen -f -- "$cur"; [ "$cur" = "" ] && echo -)
            compopt -o filenames 2>/dev/null
            return ;;
        --trace-ports) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); compopt -o filenames 2>/dev/null; return ;;
        --ticks | --seconds | --rate | --volume | --extra-voices) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--info --rows --ticks --render --flac --seconds --rate
            --volume --loop --voices --extra-voices --card-memory --card-port --card-irq
            --card-dma --no-card --trace-ports --help --version" -- "$cur")
        return
    fi
    # Modules by their usual endings, and folders to walk into; any file can be named by hand.
    mapfile -t COMPREPLY < <(compgen -f -X '!*.[mMdD][oOsS][dDmM]' -- "$cur"; compgen -d -- "$cur")
    compopt -o filenames 2>/dev/null
}
complete -F _gf1play gf1play
