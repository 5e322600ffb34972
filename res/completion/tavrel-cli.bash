# bash completion for tavrel-cli                              -*- shell-script -*-
# Installed as share/bash-completion/completions/tavrel-cli; bash-completion loads it on the
# first Tab after "tavrel-cli".

# The options, one line each: COMMAND OPTION ARGUMENT. COMMAND "*" is every command, "-" the
# program without a command; ARGUMENT is what the option takes: "dir" a folder, "file" a
# file, "word" something typed (no completion), "none" nothing.
_tavrel_cli_options='
-                 --help        none
-                 --version     none
-                 -v            none
*                 --help        none
*                 --output-dir  dir
*                 --quiet       none
*                 -q            none
*                 --progress    none
*                 --no-progress none
encode            --part-size   word
encode            --name        word
encode            --base64      none
encode            --yenc        none
decode            --output      file
decode            -o            file
encode            --output      file
encode            -o            file
decode-multipart  --output      file
decode-multipart  -o            file
decode-multipart  --sort        none
decode-all        --list        none
decode-all        --keep-incomplete none
'
_tavrel_cli_commands='decode encode decode-multipart decode-all'

# Prints the options of COMMAND (one a line), or with a second argument OPTION, what that
# option takes.
_tavrel_cli_lookup() {
    local command option argument
    while read -r command option argument; do
        [ -n "$command" ] || continue
        [ "$command" = "$1" ] || { [ "$command" = "*" ] && [ "$1" != - ]; } || continue
        if [ $# -eq 1 ]; then
            echo "$option"
        elif [ "$option" = "$2" ]; then
            echo "$argument"
            return
        fi
    done <<<"$_tavrel_cli_options"
}

_tavrel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--output-dir=DIR": bash splits the word at "=".
    if [ "$cur" = "=" ]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [ "$prev" = "=" ] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local command=- i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case " $_tavrel_cli_commands " in
            *" ${COMP_WORDS[i]} "*) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    COMPREPLY=()
    case $(_tavrel_cli_lookup "$command" "$prev") in
        dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        word) return ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tavrel_cli_lookup "$command")" -- "$cur")
    elif [ "$command" = - ]; then
        mapfile -t COMPREPLY < <(compgen -W "$_tavrel_cli_commands" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _tavrel_cli tavrel-cli
