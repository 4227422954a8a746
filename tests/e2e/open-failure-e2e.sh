#!/bin/bash
# End-to-end check of the real pelko program when no browser opens its pages.
#
#   open-failure-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Starts Xvfb and pelko with the decoration panel open and a PATH whose only xdg-open is a
# script of this test. Then "テスト表示" and the manual ("ドキュメントファイルを開く" in the help
# menu) are tried with an xdg-open that fails, with none at all, and with one that opens: the
# first two must bring up a message box over the main window, the last one nothing.
#
# Screenshots are left in WORK_DIR (default: ./open-failure-e2e in the current folder).
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap), and sh -c scripts take "$1" literally.
# shellcheck disable=SC2317,SC2016

set -u
set -o pipefail

work=${2:-$PWD/open-failure-e2e}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
work_folder "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool imagemagick" Xvfb xdotool xclip xprop import

# A screenshot of the moment the script gives up.
last_words() { shot "failure"; }

# --- a private home with the decoration panel open ------------------------------------------
private_home "$work/pelko-e2e-home"
mkdir -p "$home/config/Pelko"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
printf '[Window]\nTag=1\n' >"$home/config/Pelko/Pelko.ini"
rm -f "$work"/[0-9][0-9]-*.png

# --- the opener: fails or opens as $work/opener-mode says, and notes what it was given -------
bin=$work/bin
rm -rf "$bin"
mkdir -p "$bin"
opener=$bin/xdg-open
calls=$work/opener-calls
: >"$calls"
install_opener() {
    # Shell built-ins only: pelko's PATH holds nothing but this folder.
    cat >"$opener" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>'$calls'
read -r mode <'$work/opener-mode'
[ "\$mode" = opens ] && exit 0
echo "xdg-open: no method available for opening '\$1'" >&2
exit 3
EOF
    chmod 755 "$opener"
}
install_opener

# --- X server and pelko --------------------------------------------------------------------------
start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
say "display $DISPLAY"
start env PATH="$bin" "$pelko" >"$work/pelko.log" 2>&1
app=$started
wait_for 15 xdotool search --onlyvisible --name '^Pelko$' >/dev/null ||
    die "the main window did not appear (see $work/pelko.log)"
main=$(xdotool search --onlyvisible --name '^Pelko$' | head -1)
shot "start"

set_clipboard 'テスト表示の引用'

click_test_button() {
    # cmdTest: 720, 6480 twips, 1335 x 255.
    click_twips "$main" $((720 + 1335 / 2)) $((6480 + 255 / 2))
}

open_manual() {
    local before menu
    before=$(visible_pelko_windows)
    # cmdTool(2), "ヘルプ": 2280, 70 twips, 375 x 330; then the access key of "ドキュメント
    # ファイルを開く(&D)", "Open the &Documentation" in English.
    click_twips "$main" $((2280 + 375 / 2)) $((70 + 330 / 2))
    menu=$(new_window "$before" menu 5) || {
        fail "the help menu did not open"
        return 1
    }
    xdotool windowfocus --sync "$menu" 2>/dev/null
    xdotool key --clearmodifiers d
    wait_for 5 is_gone "$menu"
}

calls_so_far() {
    wc -l <"$calls"
}

# Runs an opening ($2) and checks the outcome: a message box over the main window when $3 is
# "box", nothing when it is "silent". $4 is the file the opener must have been given.
check_opening() {
    local what=$1 action=$2 outcome=$3 file=$4 before count box transient
    before=$(visible_pelko_windows)
    count=$(calls_so_far)
    "$action"
    if [[ -x $opener ]]; then
        wait_for 10 sh -c '[ "$(wc -l <"$1")" -gt "$2" ]' sh "$calls" "$count" ||
            fail "$what: the opener was not run"
        tail -n 1 "$calls" | grep -q "/$file\$" || fail "$what: the opener got $(tail -n 1 "$calls"), not $file"
    fi
    if [[ $outcome == silent ]]; then
        if box=$(new_window "$before" dialog 3); then
            fail "$what: a message box appeared although the page opened"
            shot "$what-unexpected-box"
            xdotool windowfocus --sync "$box" key --clearmodifiers Return 2>/dev/null
        else
            say "ok: $what, nothing shown"
        fi
        return
    fi
    if ! box=$(new_window "$before" dialog 10); then
        fail "$what: no message box told that the page could not be opened"
        shot "$what-no-box"
        return
    fi
    shot "$what-box"
    [[ $(xdotool getwindowname "$box") == Pelko ]] || fail "$what: the box is titled '$(xdotool getwindowname "$box")'"
    transient=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*')
    if [[ -z $transient ]] || ((transient != main)); then
        fail "$what: the box does not stand over the main window (WM_TRANSIENT_FOR ${transient:-none})"
    fi
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 is_gone "$box" || fail "$what: the box did not close on Return"
    say "ok: $what, told in a message box"
}

echo fails >"$work/opener-mode"
check_opening "test page, opener fails" click_test_button box pelkotest.html
# The program runs under C.UTF-8, which is not Japanese: the English manual.
check_opening "manual, opener fails" open_manual box ReadMe.en.html
echo opens >"$work/opener-mode"
check_opening "test page, opener opens" click_test_button silent pelkotest.html
check_opening "manual, opener opens" open_manual silent ReadMe.en.html
rm -f "$opener"
check_opening "test page, no opener" click_test_button box pelkotest.html

stop "$app"
end_checks "screenshots and files in $work" "screenshots in $work"
