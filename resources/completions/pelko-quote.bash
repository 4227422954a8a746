# bash completion for pelko-quote

_pelko_quote()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--style=ta": bash splits the word at "=".
    if [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    fi
    case $prev in
    --style)
        mapfile -t COMPREPLY < <(compgen -W 'plain packed tab tab-packed space space-packed' -- "$cur")
        return
        ;;
    --mark | --rule | --rule-width | --space-width)
        return
        ;;
    esac
    if [[ $cur == -?* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--mark --no-mark --rule --no-rule --rule-width --style
            --space-width --html --no-html --br --no-br --crlf --lf --help --version' -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _pelko_quote pelko-quote
