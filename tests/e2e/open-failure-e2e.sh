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

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

pelko=${1:-}
work=${2:-$PWD/open-failure-e2e}
if [[ -z $pelko || ! -x $pelko ]]; then
    echo "usage: $0 PELKO_BINARY [WORK_DIR]  (no program at '${pelko}')" >&2
    exit 1
fi
pelko=$(realpath "$pelko")

mkdir -p "$work"
work=$(realpath "$work")
step=0
failures=0
# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
require_tools "xvfb x11-utils xclip xdotool imagemagick" Xvfb xdotool xclip xprop import

fail() {
    say "FAIL: $*" >&2
    failures=$((failures + 1))
}
die() {
    say "FAIL: $*" >&2
    shot "failure"
    exit 1
}
shot() {
    step=$((step + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$work" "$step" "$1")
    import -window root "$file" 2>/dev/null && say "screenshot: $file"
}

# --- a private home with the decoration panel open ------------------------------------------
home=$work/pelko-e2e-home
rm -rf "$home"
mkdir -p "$home/config/Pelko" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME=$home
export XDG_CONFIG_HOME=$home/config
export XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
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

printf '%s' 'テスト表示の引用' >"$work/clipboard-in"
start xclip -quiet -selection clipboard -i "$work/clipboard-in" 2>>"$work/xclip.log"
wait_for 5 sh -c 'xclip -selection clipboard -o 2>/dev/null | cmp -s - "$1"' sh "$work/clipboard-in" ||
    die "xclip did not take the clipboard"

visible_pelko_windows() {
    xdotool search --onlyvisible --class pelko 2>/dev/null | sort
}

# Whether a window is a message box ("dialog") or a pop-up menu ("menu"); a tooltip, small,
# is neither.
is_kind() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local id=$1 kind=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
        [[ $kind == dialog ]]
        return
    fi
    [[ $kind == menu ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((HEIGHT >= 50))
}

# Waits for a visible pelko window of a kind ($2) that is not in the list $1; prints its id.
new_window() {
    local before=$1 kind=$2 seconds=$3 id
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        for id in $(visible_pelko_windows); do
            if ! grep -qx "$id" <<<"$before" && is_kind "$id" "$kind"; then
                printf '%s\n' "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

is_gone() {
    ! visible_pelko_windows | grep -qx "$1"
}

# Clicks at a point given in twips of the main window's client area.
click_twips() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local x=$1 y=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # The window is 2760 twips wide: that gives the twips per pixel whatever the DPI.
    local px=$((X + (x * WIDTH + 1380) / 2760)) py=$((Y + (y * WIDTH + 1380) / 2760))
    # mousemove --sync waits for a motion, which never comes when the pointer is already there.
    eval "$(xdotool getmouselocation --shell)"
    if ((X != px || Y != py)); then
        xdotool mousemove --sync "$px" "$py"
    fi
    xdotool click 1
}

click_test_button() {
    # cmdTest: 720, 6480 twips, 1335 x 255.
    click_twips $((720 + 1335 / 2)) $((6480 + 255 / 2))
}

open_manual() {
    local before menu
    before=$(visible_pelko_windows)
    # cmdTool(2), "ヘルプ": 2280, 70 twips, 375 x 330; then the access key of "ドキュメント
    # ファイルを開く(&D)".
    click_twips $((2280 + 375 / 2)) $((70 + 330 / 2))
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
check_opening "manual, opener fails" open_manual box ReadMe.html
echo opens >"$work/opener-mode"
check_opening "test page, opener opens" click_test_button silent pelkotest.html
check_opening "manual, opener opens" open_manual silent ReadMe.html
rm -f "$opener"
check_opening "test page, no opener" click_test_button box pelkotest.html

stop "$app"
if ((failures > 0)); then
    say "$failures check(s) failed; screenshots and files in $work" >&2
    exit 1
fi
say "all checks passed; screenshots in $work"
exit 0
