#!/bin/bash
# The manual pages as man shows them: the English ones are ASCII and format under the C locale
# without one warning, the Japanese ones under a UTF-8 locale through preconv, as man -L ja
# formats them; each names every long option of its program's --help.
#   check-man-pages.sh SOURCE_DIR PELKO_QUOTE [PELKO]
set -u
source_dir=$1
pelko_quote=$2
pelko=${3:-}
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
ok() { printf 'ok: %s\n' "$*"; }
command -v groff >/dev/null 2>&1 || {
    echo "groff is not installed" >&2
    exit 77
}

pages=(pelko-quote)
[[ -n $pelko ]] && pages+=(pelko)
for page in "${pages[@]}"; do
    binary=$pelko_quote
    [[ $page == pelko ]] && binary=$pelko
    english=$source_dir/doc/man/$page.1
    japanese=$source_dir/doc/man/ja/$page.1
    if LC_ALL=C grep -n '[^[:print:][:space:]]' "$english" >&2; then
        fail "$page.1 holds characters outside ASCII (above)"
    fi
    # Every warning, "cannot adjust line" among them, on the C locale's ASCII device.
    out=$(LC_ALL=C groff -ww -z -man -Tascii "$english" 2>&1)
    [[ -z $out ]] || fail "groff -Tascii on $page.1: $out"
    if command -v man >/dev/null 2>&1; then
        out=$(LC_ALL=C LANG=C MANWIDTH=80 man -l "$english" 2>&1 >/dev/null)
        [[ -z $out ]] || fail "LANG=C man -l $page.1: $out"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -L ja -l "$japanese" 2>&1 >/dev/null)
        [[ -z $out ]] || fail "man -L ja -l ja/$page.1: $out"
    fi
    out=$(preconv -e UTF-8 "$japanese" | LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 2>&1)
    [[ -z $out ]] || fail "groff -Tutf8 on ja/$page.1: $out"
    for option in $(LC_ALL=C "$binary" --help | grep -oE '(^|[ ,])--[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u); do
        escaped=${option//-/\\\\-}
        for file in "$english" "$japanese"; do
            grep -qE "$escaped([^a-z\\\\-]|\\\\-[^a-z]|$)" "$file" || fail "${file#"$source_dir"/} does not name $option"
        done
    done
done
((failures == 0)) && ok "the manual pages format without warnings and name every option"
exit $((failures > 0))
