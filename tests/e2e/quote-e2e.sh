#!/bin/bash
# End-to-end check of the real pelko program on a virtual X server.
#
#   quote-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Starts Xvfb, trayer as the tray host and pelko on an empty settings store, then drives it
# as a user would: text goes onto the X clipboard with xclip, the main button is clicked with
# xdotool, the confirmation is answered with Return, and the clipboard is read back and
# compared byte for byte with a quotation computed here. Then the window goes to the tray,
# and a click and a double click on the tray icon must each quote once. Last, the program is
# ended from the tray menu and must start in the tray next time.
#
# Screenshots of every step are left in WORK_DIR (default: ./quote-e2e in the current
# folder). Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).
# PELKO_E2E_BREAK=1 compares against a deliberately wrong quotation, to see the test fail.

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${2:-$PWD/quote-e2e}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
work_folder "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer imagemagick" Xvfb trayer xdotool xclip xwininfo xprop import cmp od

# A screenshot of the moment the script gives up.
last_words() { shot "failure"; }

# --- the expected quotation, computed without pelko's code -------------------------------
# Lines end at CR LF, CR or LF; a line break at the very end is followed by one more (empty)
# line, so it is quoted as well. Every line gets the mark and ends with LF.
quote_expectation() {
    local text=$1 mark=$2 line
    local -a lines
    text=${text//$'\r\n'/$'\n'}
    text=${text//$'\r'/$'\n'}
    # The here-string adds the final line end that makes the last, possibly empty, line.
    mapfile -t lines <<<"$text"
    for line in "${lines[@]}"; do
        printf '%s%s\n' "$mark" "$line"
    done
}

# Compares two files byte for byte; shows both when they differ.
same_bytes() {
    local what=$1 expected=$2 actual=$3
    if cmp -s "$expected" "$actual"; then
        say "ok: $what"
        return 0
    fi
    fail "$what: the clipboard differs from the expected quotation"
    say "--- expected ($(stat -c %s "$expected") bytes)" >&2
    od -An -c "$expected" | head -20 >&2
    say "--- clipboard ($(stat -c %s "$actual") bytes)" >&2
    od -An -c "$actual" | head -20 >&2
    return 1
}

# The checks below rely on the comparison: make sure it can tell texts apart.
printf 'a\nb\n' >"$work/self-a"
printf 'a\nb\n\n' >"$work/self-b"
quote_expectation $'x\r\ny\rz\n' '>' >"$work/self-c"
printf '>x\n>y\n>z\n>\n' >"$work/self-d"
if cmp -s "$work/self-a" "$work/self-b" || ! cmp -s "$work/self-c" "$work/self-d"; then
    say "FAIL: the script's own comparison or expectation is broken" >&2
    exit 1
fi
rm -f "$work"/self-?

# --- a private, empty home ----------------------------------------------------------------
private_home "$work/pelko-e2e-home"
store=$XDG_CONFIG_HOME/Pelko/Pelko.ini
rm -f "$work"/[0-9][0-9]-*.png

# --- X server and tray host -------------------------------------------------------------------
start_x_server 1280x1024x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
say "display $DISPLAY"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"

clipboard_replaced() { ! clipboard_holds "$work/clipboard-in"; }
read_clipboard() {
    # Wait until pelko has replaced the text, then read it once more for the comparison.
    wait_for 5 clipboard_replaced
    xclip -selection clipboard -o >"$1" 2>/dev/null
}

# Answers the confirmation that follows a quotation with Return; fails if none appears.
confirm() {
    local before=$1 what=$2 box
    if ! box=$(new_window "$before" dialog 10); then
        fail "$what: no confirmation appeared"
        shot "no-confirmation"
        return 1
    fi
    shot "$what-confirmation"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 is_gone "$box" || fail "$what: the confirmation did not close on Return"
    return 0
}

expect_quotation() {
    local what=$1 text=$2
    quote_expectation "$text" '>' >"$work/$what-expected"
    if [[ ${PELKO_E2E_BREAK:-0} == 1 ]]; then
        printf 'deliberately wrong\n' >>"$work/$what-expected"
    fi
    read_clipboard "$work/$what-clipboard"
    same_bytes "$what" "$work/$what-expected" "$work/$what-clipboard"
}

start_pelko() {
    start "$pelko" >>"$work/pelko.log" 2>&1
    app=$started
}

# Clicks the middle of the tray icon: click_tray BUTTON [xdotool click options].
click_tray() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local button=$1 X Y WIDTH HEIGHT SCREEN WINDOW
    shift
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$button" "$@"
}

# A process of ours that has ended is a zombie until it is waited for.
has_ended() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [[ -z $state || $state == Z* ]]
}

# --- 1. the main button ---------------------------------------------------------------------
: >"$work/pelko.log"
start_pelko
wait_for 15 xdotool search --onlyvisible --name '^Pelko$' >/dev/null ||
    die "the main window did not appear (see $work/pelko.log)"
main=$(xdotool search --onlyvisible --name '^Pelko$' | head -1)
shot "start"

# Several lines of Japanese, a line starting with an ideographic space, an empty line,
# characters outside Shift_JIS (a variant kanji and an emoji), markup characters, and a
# line break at the end.
text1=$'引用のテストです。\n　全角スペースで始まる行\n\n𠮷野家で😀 <b>&amp;</b>\n最後の行\n'
set_clipboard "$text1"
before=$(visible_pelko_windows)
# cmdDO: 240, 1960 twips with the decoration panel closed, 2295 x 375 twips.
click_twips "$main" $((240 + 2295 / 2)) $((1960 + 375 / 2))
confirm "$before" "button"
expect_quotation "button" "$text1"
shot "button-done"

# --- 2. the tray icon -----------------------------------------------------------------------
before=$(visible_pelko_windows)
# cmdTool(1), "タスクトレイに入れる": 120, 70 twips, 375 x 330 twips.
click_twips "$main" $((120 + 375 / 2)) $((70 + 330 / 2))
if ! wait_for 10 is_gone "$main"; then
    die "the main window did not hide on タスクトレイに入れる"
fi
wait_for 10 tray_icon >/dev/null || die "no tray icon appeared in trayer"
tray=$(tray_icon)
shot "in-tray"

# CR LF and lone CR line ends, and no line break at the end.
text2=$'トレイから引用\r\n二行目\r三行目'
set_clipboard "$text2"
before=$(visible_pelko_windows)
click_tray 1
confirm "$before" "tray-click"
expect_quotation "tray-click" "$text2"

# A double click quotes once: quoting twice would put two marks before every line.
text3=$'ダブルクリックでも一回だけ\n'
set_clipboard "$text3"
before=$(visible_pelko_windows)
click_tray 1 --repeat 2 --delay 80
confirm "$before" "tray-double-click"
expect_quotation "tray-double-click" "$text3"
if extra=$(new_window "$before" dialog 2); then
    fail "tray-double-click: a second confirmation appeared"
    shot "second-confirmation"
    xdotool windowfocus --sync "$extra" 2>/dev/null
    xdotool key --clearmodifiers Return
fi
xclip -selection clipboard -o >"$work/tray-double-click-later" 2>/dev/null
same_bytes "tray-double-click, two seconds later" "$work/tray-double-click-expected" \
    "$work/tray-double-click-later"

# --- 3. ending from the tray menu, starting again in the tray ---------------------------------
# Right button on the icon, then the access key of "終了(&X)".
quit_from_tray() {
    local what=$1 menu before
    before=$(visible_pelko_windows)
    click_tray 3
    menu=$(new_window "$before" menu 5) || {
        fail "$what: the tray menu did not open"
        return 1
    }
    shot "$what-menu"
    xdotool windowfocus --sync "$menu" 2>/dev/null
    xdotool key --clearmodifiers x
    if wait_for 10 has_ended "$app"; then
        wait "$app"
        local status=$?
        ((status == 0)) || fail "$what: pelko ended with status $status"
        stop "$app"
        return 0
    fi
    fail "$what: pelko did not end from 終了(&X)"
    return 1
}

quit_from_tray "quit" || die "cannot go on without ending pelko"
if ! grep -qx 'Visible=false' "$store" && ! grep -qx 'Visible=False' "$store"; then
    fail "ending from the tray did not save Visible=False in $store"
fi

start_pelko
if wait_for 15 tray_icon >/dev/null; then
    tray=$(tray_icon)
    sleep 0.5
    if visible_pelko_windows | grep -qvx "$tray"; then
        fail "restart: the main window is shown, the program should start in the tray"
    fi
    shot "restart-in-tray"
    # Still quoting from the tray after the restart.
    text4=$'再起動後も引用できる\n'
    set_clipboard "$text4"
    before=$(visible_pelko_windows)
    click_tray 1
    confirm "$before" "restart-click"
    expect_quotation "restart-click" "$text4"
    quit_from_tray "quit-again"
else
    fail "restart: no tray icon appeared"
    shot "restart"
fi

end_checks "screenshots and files in $work" "screenshots in $work"
