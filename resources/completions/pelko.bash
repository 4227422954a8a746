# bash completion for pelko

_pelko()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    -platform | --platform)
        mapfile -t COMPREPLY < <(compgen -W 'xcb wayland offscreen' -- "$cur")
        return
        ;;
    -display | --display | -session | --session)
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W '--quote --show --tray --quit --help --version -platform -display' -- "$cur")
}
complete -F _pelko pelko
