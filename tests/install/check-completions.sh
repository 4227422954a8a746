#!/bin/bash
# The shell completions of both programs: each offers every long option that the program's
# --help lists and no other, the line forms after --style and file names as operands of
# pelko-quote; zsh and fish load them (where installed).
#   check-completions.sh SOURCE_DIR PELKO_QUOTE [PELKO]
set -u
source_dir=$1
pelko_quote=$2
pelko=${3:-}
folder=$source_dir/resources/completions
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
ok() { printf 'ok: %s\n' "$*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/notes.txt" "$work/other.md"

# The long options of a --help text, sorted, one a line.
help_options() { LC_ALL=C "$1" --help | grep -oE '(^|[ ,])--[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u; }

# What bash completes for the words given, the last one the word under the cursor.
bash_complete() {
    local file=$1 function=$2
    shift 2
    bash --norc --noprofile -c '
        source "$1" || exit 1
        function=$2
        shift 2
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        "$function"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$file" "$function" "$@" | sort
}

programs=(pelko-quote)
[[ -n $pelko ]] && programs+=(pelko)
for program in "${programs[@]}"; do
    binary=$pelko_quote
    [[ $program == pelko ]] && binary=$pelko
    function=_${program//-/_}
    file=$folder/$program.bash
    if registered=$(bash --norc --noprofile -c "source '$file' && complete -p $program" 2>&1) &&
        [[ $registered == "complete -F $function $program" ]]; then
        ok "bash registers $function for $program"
    else
        fail "bash: $registered"
    fi
    wanted=$(help_options "$binary")
    offered=$(cd "$work" && bash_complete "$file" "$function" "$program" -- | grep -- '^--')
    if [[ $offered == "$wanted" ]]; then
        ok "bash offers the long options of $program --help"
    else
        fail "bash offers for $program (<) what --help lists (>): $(diff <(echo "$offered") <(echo "$wanted") | grep '^[<>]' | tr '\n' ' ')"
    fi
    if command -v fish >/dev/null 2>&1; then
        offered=$(cd "$work" && fish --no-config -c "source '$folder/$program.fish'; complete -C '$program --'" |
            cut -f1 | grep -- '^--' | sort -u)
        if [[ $offered == "$wanted" ]]; then
            ok "fish offers the long options of $program --help"
        else
            fail "fish offers for $program (<) what --help lists (>): $(diff <(echo "$offered") <(echo "$wanted") | grep '^[<>]' | tr '\n' ' ')"
        fi
    fi
    if command -v zsh >/dev/null 2>&1; then
        # Every long option of --help has its line in the zsh completion.
        for option in $wanted; do
            grep -qE "(\\{|,|'|\\))$option(=?\\[|\\})" "$folder/_$program" || fail "zsh completion of $program lacks $option"
        done
        if loaded=$(zsh -f -c "fpath=('$folder' \$fpath); autoload -Uz compinit; compinit -u -D; print -r -- \$_comps[$program]" 2>&1) &&
            [[ $loaded == "_$program" ]]; then
            ok "zsh's compinit takes _$program for $program"
        else
            fail "zsh: compinit gives '$loaded' for $program"
        fi
    fi
done

styles=$(printf '%s\n' plain packed tab tab-packed space space-packed | sort)
for words in "--style|" "--style|=|" "--html|--style|"; do
    IFS='|' read -r -a list <<<"$words"
    offered=$(bash_complete "$folder/pelko-quote.bash" _pelko_quote pelko-quote "${list[@]}" "")
    [[ $offered == "$styles" ]] || fail "bash after '${list[*]}' offers '$offered', not the line forms"
done
offered=$(bash_complete "$folder/pelko-quote.bash" _pelko_quote pelko-quote --style tab)
[[ $offered == $'tab\ntab-packed' ]] || fail "bash completes '--style tab' to '$offered'"
offered=$(cd "$work" && bash_complete "$folder/pelko-quote.bash" _pelko_quote pelko-quote --html no)
[[ $offered == notes.txt ]] || fail "bash completes the file operand 'no' to '$offered', not notes.txt"
offered=$(bash_complete "$folder/pelko-quote.bash" _pelko_quote pelko-quote --mark "")
[[ -z $offered ]] || fail "bash offers '$offered' for the value of --mark"
if command -v fish >/dev/null 2>&1; then
    offered=$(fish --no-config -c "source '$folder/pelko-quote.fish'; complete -C 'pelko-quote --style '" | cut -f1 | sort)
    [[ $offered == "$styles" ]] || fail "fish after --style offers '$offered', not the line forms"
    offered=$(cd "$work" && fish --no-config -c "source '$folder/pelko-quote.fish'; complete -C 'pelko-quote no'" | cut -f1)
    [[ $offered == notes.txt ]] || fail "fish completes the file operand 'no' to '$offered'"
fi
((failures == 0)) && ok "the line forms and file operands complete"
exit $((failures > 0))
