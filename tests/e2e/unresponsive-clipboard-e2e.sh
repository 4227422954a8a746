#!/bin/bash
# End-to-end check of the real program while the program holding the X clipboard misbehaves,
# on a virtual X server with a tray host (trayer).
#
#   unresponsive-clipboard-e2e.sh PELKO_BINARY OWNER_HELPER [WORK_DIR]
#
# OWNER_HELPER is clipboardowner_helper, which holds the clipboard and never answers
# ("silent"), sends a byte a second ("trickle") or ends in the middle of the text ("die").
# For each, pelko --quote asks the running copy to quote; while it waits for the clipboard:
# - pelko --show is answered at once;
# - the main window repaints after a window that covered it goes away.
# Then pelko --quote ends with status 1 and says that the program holding the clipboard did not
# answer or quit, not that the clipboard holds no text, and the copy shows a warning. At the
# end a well-behaved owner's text is quoted as ever.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${3:-$PWD/unresponsive-clipboard-e2e}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
usage="usage: $0 PELKO_BINARY OWNER_HELPER [WORK_DIR]"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
owner_helper=$(program_argument "${2:-}" "$usage") || exit 1
work_folder --fresh "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer imagemagick" Xvfb trayer xdotool xclip xwininfo xprop \
    import compare

private_home "$work/home"

start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"

start "$pelko" --show >"$work/pelko.log" 2>&1
pelko_pid=$started
wait_for 20 main_shown || die "the main window did not show (see $work/pelko.log)"
window=$(main_window)

last_words() {
    shot "last-words"
}

now_ms() {
    local ns
    ns=$(date +%s%N)
    printf '%s\n' $((ns / 1000000))
}

# Starts the owner helper (MODE and its arguments) and waits until it holds the clipboard.
owner=
start_owner() {
    local log=$work/owner-$1.out
    start "$owner_helper" "$@" >"$log" 2>>"$work/owner.log"
    owner=$started
    wait_for 10 grep -qx owning "$log"
}

# A picture of the main window alone.
window_shot() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" 2>/dev/null
}

# Whether two pictures of the window are the same but for a few pixels (a blinking caret).
same_picture() {
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    differing=${differing%% *}
    [[ $differing =~ ^[0-9]+$ ]] && ((differing < 200))
}

# Covers the whole screen with a red window for a second, then checks that the main window
# shows itself again as it was before.
repaints() {
    local what=$1 cover
    window_shot "$work/$what-before.png" || return 1
    "$owner_helper" cover 1 >/dev/null 2>>"$work/owner.log" &
    cover=$!
    sleep 0.5
    window_shot "$work/$what-covered.png"
    wait "$cover"
    # Time to repaint after the cover went.
    sleep 0.7
    window_shot "$work/$what-after.png" || return 1
    # The cover must have shown, or the check says nothing.
    if same_picture "$work/$what-before.png" "$work/$what-covered.png"; then
        fail "$what: the red cover did not show over the window"
        return 1
    fi
    same_picture "$work/$what-before.png" "$work/$what-after.png"
}

# Runs one misbehaving owner: MODE, the reason expected on standard error, the longest the
# command may take in seconds, whether the read lasts long enough to check the window meanwhile,
# and the mode's arguments.
check_owner() {
    local mode=$1 reason=$2 longest=$3 lasting=$4
    shift 4
    start_owner "$mode" "$@" || die "$mode: the owner helper did not take the clipboard"
    local before quote status elapsed
    before=$(now_ms)
    timeout 40 "$pelko" --quote >"$work/$mode.out" 2>"$work/$mode.err" &
    quote=$!
    if [[ $lasting == yes ]]; then
        sleep 1
        kill -0 "$quote" 2>/dev/null || fail "$mode: pelko --quote ended before the read could be watched"
        local show_before show_ms
        show_before=$(now_ms)
        if timeout 3 "$pelko" --show >"$work/$mode-show.out" 2>&1; then
            show_ms=$(($(now_ms) - show_before))
            say "ok: $mode: pelko --show was answered in $show_ms ms while the read waited"
        else
            fail "$mode: pelko --show was not answered while the read waited: $(cat "$work/$mode-show.out")"
        fi
        if repaints "$mode"; then
            say "ok: $mode: the window repainted while the read waited"
        else
            fail "$mode: the window did not repaint while the read waited (see $work/$mode-*.png)"
        fi
    fi
    wait "$quote"
    status=$?
    elapsed=$((($(now_ms) - before) / 1000))
    ((status == 1)) || fail "$mode: pelko --quote ended with status $status, 1 expected"
    if grep -q "$reason" "$work/$mode.err" && ! grep -q "holds no text" "$work/$mode.err"; then
        say "ok: $mode: status 1 after about $elapsed s, '$(cat "$work/$mode.err")'"
    else
        fail "$mode: standard error says '$(cat "$work/$mode.err")', expected '$reason'"
    fi
    ((elapsed <= longest)) || fail "$mode: pelko --quote took $elapsed s, at most $longest expected"
    if wait_for 10 one_dialog; then
        say "ok: $mode: the copy shows a warning"
        xdotool windowfocus --sync "$(visible_dialog)" 2>/dev/null
        xdotool key --clearmodifiers Return
        wait_for 5 no_dialog || fail "$mode: the warning did not close on Return"
    else
        fail "$mode: the copy showed no warning"
    fi
    kill -0 "$pelko_pid" 2>/dev/null || die "$mode: pelko is gone"
    stop "$owner"
}

# 5 s of silence; a byte a second runs into the 15 s for the whole read; an owner that ends
# is noticed at once.
head -c 400000 /dev/zero | tr '\0' 'a' >"$work/large-text"
check_owner silent "did not hand over its text in time" 12 yes
check_owner trickle "did not hand over its text in time" 22 yes
check_owner die "quit while handing over" 4 no "$work/large-text"

# --- a well-behaved owner ------------------------------------------------------------------
printf '%s' $'一行目\n二行目' >"$work/good-text"
start_owner serve "$work/good-text" || die "serve: the owner helper did not take the clipboard"
if timeout 40 "$pelko" --quote >"$work/good.out" 2>"$work/good.err"; then
    say "ok: serve: quoted"
else
    fail "serve: pelko --quote failed: $(cat "$work/good.err")"
fi
printf '>一行目\n>二行目\n' >"$work/good-expected"
if wait_for 5 clipboard_holds "$work/good-expected"; then
    say "ok: serve: the clipboard holds the quotation"
else
    fail "serve: the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)'"
fi
wait_for 10 one_dialog && close_box=$(visible_dialog) && xdotool windowfocus --sync "$close_box" 2>/dev/null &&
    xdotool key --clearmodifiers Return

end_checks "see $work" "pelko went on while the clipboard's owner misbehaved"
