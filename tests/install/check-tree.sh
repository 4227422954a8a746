#!/bin/bash
# Checks an installed Pelko: every file and nothing else, the validators, the icons, the
# manual pages, and that the installed programs run.
#
#   check-tree.sh STAGE PREFIX APP_ID VERSION SOURCE_DIR [package]
#
# The files are looked for in STAGE/PREFIX (STAGE is DESTDIR, or the root a package was
# unpacked into; empty for a plain install to PREFIX). PREFIX is the prefix the programs
# were installed for, as the manual pages name it. "package" checks the files of the Debian
# package, which has a Debian changelog, a doc-base entry and lintian overrides besides, and
# its own machine-readable copyright file in the licence's place. Exit status 0 when all is
# well.

set -u
set -o pipefail

stage=${1%/}
prefix=${2%/}
app_id=$3
version=$4
source_dir=$5
kind=${6:-install}
root=$stage$prefix
failures=0

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
ok() { printf 'ok: %s\n' "$*"; }

# Whether FILE is compressed as gzip -9n makes it: deflate, no file name and no time stamp
# in the header (the same bytes from every build), the flag of the best compression.
gzip_9n() {
    local header
    read -r -a header < <(od -An -v -tu1 -N10 "$1" | tr -s ' \n' '  ')
    ((${#header[@]} == 10)) || return 1
    ((header[0] == 31 && header[1] == 139 && header[2] == 8)) || return 1
    (((header[3] & 8) == 0)) || return 1
    ((header[4] + header[5] + header[6] + header[7] == 0)) || return 1
    ((header[8] == 2))
}

icon_sizes="16 22 24 32 48 64 128 256"

# --- every file, and nothing else -------------------------------------------------------------
expected=$(
    {
        echo bin/pelko
        echo bin/pelko-quote
        echo "share/applications/$app_id.desktop"
        echo "share/dbus-1/services/$app_id.service"
        echo "share/metainfo/$app_id.metainfo.xml"
        for size in $icon_sizes; do
            echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"
        done
        echo "share/icons/hicolor/scalable/apps/$app_id.svg"
        echo share/doc/pelko/ReadMe.html
        echo share/doc/pelko/ReadMe.en.html
        echo share/doc/pelko/copyright
        echo share/man/man1/pelko.1.gz
        echo share/man/man1/pelko-quote.1.gz
        echo share/man/ja/man1/pelko.1.gz
        echo share/man/ja/man1/pelko-quote.1.gz
        for program in pelko pelko-quote; do
            echo "share/bash-completion/completions/$program"
            echo "share/zsh/vendor-completions/_$program"
            echo "share/fish/vendor_completions.d/$program.fish"
        done
        if [[ $kind == package ]]; then
            echo share/doc/pelko/changelog.gz
            echo share/doc-base/pelko.pelko
            echo share/lintian/overrides/pelko
        fi
    } | sort
)
# A staged install must hold nothing outside the prefix either.
if [[ -n $stage ]]; then
    base=$stage
    expected_in_base=$(printf '%s\n' "$expected" | sed "s|^|${prefix#/}/|")
else
    base=$root
    expected_in_base=$expected
fi
actual=$(cd "$base" && find . ! -type d | sed 's|^\./||' | sort)
if [[ $actual == "$expected_in_base" ]]; then
    ok "the file list ($(printf '%s\n' "$expected" | wc -l) files)"
else
    fail "the installed files differ from the expected list (< expected, > installed):"
    diff <(printf '%s\n' "$expected_in_base") <(printf '%s\n' "$actual") >&2
fi
# Starting at login is the user's choice; nothing may be installed for it.
if (cd "$base" && find . -path '*autostart*' | grep -q .); then
    fail "something was installed in an autostart folder"
fi

# --- the programs ----------------------------------------------------------------------------
for program in pelko pelko-quote; do
    [[ -x $root/bin/$program ]] || fail "bin/$program is not executable"
done
if [[ $("$root/bin/pelko-quote" --version 2>&1) == "pelko-quote $version" ]]; then
    ok "the installed pelko-quote runs"
else
    fail "bin/pelko-quote --version: '$("$root/bin/pelko-quote" --version 2>&1)'"
fi
quoted=$(printf 'one\ntwo\n' | "$root/bin/pelko-quote" --mark '> ' --no-rule --style 0 --no-html --lf)
[[ $quoted == $'> one\n> two' ]] || fail "the installed pelko-quote quoted 'one two' as '$quoted'"
# A search path relative to the program would load whatever libraries lie beside the
# install (~/.local/lib, say); the package's programs find everything in the system's folders.
for program in pelko pelko-quote; do
    [[ -f $root/bin/$program ]] || continue
    if ! dynamic=$(readelf -dW "$root/bin/$program" 2>&1); then
        fail "readelf -d bin/$program: $dynamic"
    elif [[ $dynamic == *'$ORIGIN'* ]]; then
        fail "bin/$program searches for libraries relative to itself: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
    elif [[ $kind == package ]] && grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
        fail "the package's bin/$program has a library search path: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
    fi
done

# --- the desktop entry --------------------------------------------------------------------------
desktop=$root/share/applications/$app_id.desktop
if [[ -f $desktop ]]; then
    if out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]]; then
        ok "desktop-file-validate"
    else
        fail "desktop-file-validate: $out"
    fi
    for line in "Type=Application" "Exec=pelko" "Icon=$app_id" "Categories=Utility;" "Terminal=false"; do
        grep -qxF "$line" "$desktop" || fail "the desktop entry has no line '$line'"
    done
    for key in Name 'Name\[ja\]' Comment 'Comment\[ja\]' Keywords 'Keywords\[ja\]'; do
        grep -q "^$key=." "$desktop" || fail "the desktop entry has no ${key//\\/}"
    done
    for line in "DBusActivatable=true" "Actions=quote;show;" "[Desktop Action quote]" "Name[ja]=引用符をつける" \
        "Exec=pelko --quote" "[Desktop Action show]" "Name[ja]=ウィンドウを表示" "Exec=pelko --show"; do
        grep -qxF "$line" "$desktop" || fail "the desktop entry has no line '$line'"
    done
fi

# --- the D-Bus service that a DBusActivatable entry needs ---------------------------------------
service=$root/share/dbus-1/services/$app_id.service
if [[ -f $service ]]; then
    expected_service=$(printf '[D-BUS Service]\nName=%s\nExec=%s/bin/pelko --tray' "$app_id" "$prefix")
    if [[ $(cat "$service") == "$expected_service" ]]; then
        ok "the D-Bus service file"
    else
        fail "the D-Bus service file reads '$(cat "$service")', not '$expected_service'"
    fi
fi

# --- the AppStream metainfo -------------------------------------------------------------------
metainfo=$root/share/metainfo/$app_id.metainfo.xml
if [[ -f $metainfo ]]; then
    if out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1); then
        ok "appstreamcli validate"
    else
        fail "appstreamcli validate: $out"
    fi
    # The tree check ties the metainfo to the desktop entry it launches.
    if out=$(appstreamcli validate-tree --no-net --no-color "$root" 2>&1); then
        ok "appstreamcli validate-tree"
    else
        fail "appstreamcli validate-tree: $out"
    fi
    for text in "<id>$app_id</id>" "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
        'type="desktop-application"' "<release version=\"$version\"" '<p xml:lang="ja">' \
        '<screenshot type="default">' '<project_license>' '<metadata_license>'; do
        grep -qF "$text" "$metainfo" || fail "the metainfo lacks $text"
    done
fi

# --- the icons -------------------------------------------------------------------------------
for size in $icon_sizes; do
    png=$root/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [[ -f $png ]] || continue
    # The PNG signature, then the IHDR chunk with the width and height as 32-bit numbers.
    read -r -a header < <(od -An -v -tu1 -N24 "$png" | tr -s ' \n' '  ')
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    if [[ ${header[1]}${header[2]}${header[3]} != 807871 ]]; then
        fail "${size}x$size: not a PNG file"
    elif ((width != size || height != size)); then
        fail "${size}x$size/apps/$app_id.png is ${width}x$height"
    fi
done
svg=$root/share/icons/hicolor/scalable/apps/$app_id.svg
[[ ! -f $svg ]] || grep -q '<svg ' "$svg" || fail "the scalable icon is no SVG"

# --- the manual and the manual pages --------------------------------------------------------------
# The Japanese manual and its English version: filled in, whole, and their links inside hold.
for name in ReadMe.html ReadMe.en.html; do
    manual=$root/share/doc/pelko/$name
    [[ -f $manual ]] || continue
    if grep -q '@[A-Z_]*@' "$manual"; then
        fail "$name keeps a placeholder: $(grep -o '@[A-Z_]*@' "$manual" | sort -u | tr '\n' ' ')"
    fi
    grep -qF "Pelko $version " "$manual" || fail "$name does not name version $version"
    grep -qF "/applications/$app_id.desktop" "$manual" || fail "$name does not name $app_id.desktop"
    [[ $(wc -c <"$manual") -ge $(($(wc -c <"$source_dir/resources/$name.in") - 200)) ]] ||
        fail "the installed $name is shorter than resources/$name.in"
    while read -r anchor; do
        grep -qF "id=\"$anchor\"" "$manual" || fail "$name links to #$anchor, which it does not have"
    done < <(grep -o 'href="#[^"]*"' "$manual" | sed 's/href="#//; s/"$//' | sort -u)
done
# Both manuals have the same chapters.
if [[ -f $root/share/doc/pelko/ReadMe.html && -f $root/share/doc/pelko/ReadMe.en.html ]]; then
    [[ $(grep -o '<h2 id="[^"]*"' "$root/share/doc/pelko/ReadMe.html") == \
        $(grep -o '<h2 id="[^"]*"' "$root/share/doc/pelko/ReadMe.en.html") ]] ||
        fail "ReadMe.html and ReadMe.en.html have different chapters"
    grep -qF '<html lang="en">' "$root/share/doc/pelko/ReadMe.en.html" || fail "ReadMe.en.html is not marked as English"
fi
readme=$root/share/doc/pelko/ReadMe.html
if [[ -f $readme ]]; then
    # The text from the line holding TEXT to the next heading of a chapter.
    chapter_from() {
        awk -v text="$1" 'found && /<h2 / { exit } index($0, text) { found = 1 } found' "$readme"
    }
    # Ending Pelko loses a quotation not yet pasted unless a clipboard manager takes it over:
    # the chapter on the menus says so where it tells how to end, and names a manager that
    # keeps it.
    ending=$(chapter_from '<td>終了(<u>X</u>)</td>')
    for text in 'id="clipboard-manager"' 'クリップボードマネージャー' '消えてしまいます' \
        '<code>parcellite</code>' 'xfsettingsd' 'CopyQ'; do
        grep -qF "$text" <<<"$ending" || fail "ReadMe.html, where it tells how to end Pelko, lacks '$text'"
    done
    # Which input methods reach a Qt 6 program, what a fcitx5 user installs, and what a uim
    # user does.
    input=$(chapter_from '<h2 id="input">')
    for text in fcitx5-frontend-qt6 IBus 'uim には Qt 6 用のモジュールがありません' \
        'uim をお使いの方へ' im-config fcitx5-mozc ibus-mozc; do
        grep -qF "$text" <<<"$input" || fail "ReadMe.html's chapter on Japanese input lacks '$text'"
    done
fi
man_text=$(mktemp -d)
trap 'rm -rf "$man_text"' EXIT
for page in pelko pelko-quote ja/pelko ja/pelko-quote; do
    compressed=$root/share/man/${page%%/*}/man1/${page#*/}.1.gz
    [[ $page == */* ]] || compressed=$root/share/man/man1/$page.1.gz
    [[ -f $compressed ]] || continue
    gzip_9n "$compressed" || fail "$page.1.gz is not compressed as gzip -9n does"
    file=$man_text/${page//\//-}.1
    gzip -dc "$compressed" >"$file" || fail "gzip -dc $page.1.gz"
    if grep -v '^\.\\"' "$file" | grep -q '@[A-Z_]*@'; then
        fail "$page.1 keeps a placeholder: $(grep -o '@[A-Z_]*@' "$file" | sort -u | tr '\n' ' ')"
    fi
    grep -q "^\.TH $(tr '[:lower:]' '[:upper:]' <<<"${page#*/}") 1 .*\"Pelko $version\"" "$file" ||
        fail "$page.1 has no title line for version $version"
    if command -v groff >/dev/null 2>&1; then
        # Every warning but "cannot adjust line", which long paths of a deep prefix give.
        if out=$(LC_ALL=C.UTF-8 groff -ww -Wbreak -z -k -man -Tutf8 "$file" 2>&1) && [[ -z $out ]]; then
            ok "$page.1 formats without warnings"
        else
            fail "groff on $page.1: $out"
        fi
    fi
done
man_pelko=$man_text/pelko.1
if [[ -f $man_pelko ]]; then
    grep -qxF ".I $prefix/share/doc/pelko/ReadMe.html" "$man_pelko" ||
        fail "pelko.1 does not name the manual at $prefix/share/doc/pelko/ReadMe.html"
    grep -qF "~/.config/autostart/$app_id.desktop" "$man_pelko" && grep -qxF "Exec=pelko \\-\\-tray" "$man_pelko" ||
        fail "pelko.1 does not show how to start at login in the tray"
fi

# --- the Debian changelog, copyright and lintian overrides of the package ---------------------
changelog=$root/share/doc/pelko/changelog.gz
if [[ $kind == package && -f $changelog ]]; then
    gzip_9n "$changelog" || fail "changelog.gz is not compressed as gzip -9n does"
    gzip -dc "$changelog" >"$man_text/changelog" || fail "gzip -dc changelog.gz"
    if command -v dpkg-parsechangelog >/dev/null 2>&1; then
        # The newest entry is the program's version; a release without an entry fails here.
        entry=$(dpkg-parsechangelog -l "$man_text/changelog" -S Version 2>&1)
        [[ $entry == "$version" ]] || fail "the newest changelog entry is '$entry', not $version"
        [[ $(dpkg-parsechangelog -l "$man_text/changelog" -S Source 2>&1) == pelko ]] ||
            fail "the changelog is not that of pelko"
    fi
fi
copyright=$root/share/doc/pelko/copyright
if [[ $kind == package && -f $copyright ]]; then
    [[ $(head -n 1 "$copyright") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
        fail "the package's copyright file is not in the machine-readable format"
    # The licence's text as the copyright file holds it: indented, with "." for an empty line.
    licence=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /')
    grep -qF -- "$licence" <<<"$(sed -n '/^License: Expat$/,$p' "$copyright")" ||
        fail "the package's copyright file does not hold the text of LICENSE"
fi
overrides=$root/share/lintian/overrides/pelko
if [[ $kind == package && -f $overrides ]]; then
    # Each override names the file it is for and has its reason written above it.
    reason=
    while IFS= read -r line; do
        if [[ $line == '#'* ]]; then
            reason=yes
        elif [[ -n $line ]]; then
            [[ -n $reason ]] || fail "the lintian override '$line' gives no reason"
            [[ $line =~ ^[a-z0-9-]+\ \[[^]]+\]$ ]] || fail "the lintian override '$line' names no file"
            reason=
        fi
    done <"$overrides"
fi

if ((failures > 0)); then
    printf '%d check(s) failed in %s\n' "$failures" "$root" >&2
    exit 1
fi
printf 'all checks passed in %s\n' "$root"
