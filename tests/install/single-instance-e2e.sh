#!/bin/bash
# One running pelko per user, checked with the real program on a virtual X server with a
# tray host (trayer).
#
#   single-instance-e2e.sh PELKO_BINARY WORK_DIR APP_ID SOCKET_BURST
#
# pelko starts in the tray; a second start must end with status 0 and bring the window out
# of the tray, with the keyboard focus, and no second window or tray icon may appear. Then the
# first pelko is killed with SIGKILL, which leaves its lock file and socket behind: the next
# start must take them over and again answer a second start. Last, pelko runs with a limit of
# 64 open files and SOCKET_BURST (socketburst.cpp) opens hundreds of connections to it at
# once: its socket must stay in place, and pelko --quote and a second start must work after.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${2:-$PWD/single-instance-e2e}
app_id=${3:-io.github.pelko.Pelko}

# shellcheck source=../e2e/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/processes.sh"
usage="usage: $0 PELKO_BINARY WORK_DIR APP_ID SOCKET_BURST"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
burst=$(program_argument "${4:-}" "$usage") || exit 1
work_folder --fresh "$work"
# shellcheck source=../e2e/windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/windows.sh"
require_tools "xvfb trayer xdotool x11-utils xclip util-linux" Xvfb trayer xdotool xwininfo xclip prlimit

# --- a private home, with a store that starts pelko in the tray ----------------------------------
private_home "$work/home"
mkdir -p "$home/config/Pelko"
printf '[Window]\nVisible=False\n' >"$XDG_CONFIG_HOME/Pelko/Pelko.ini"
lock=$XDG_RUNTIME_DIR/$app_id.lock
socket=$XDG_RUNTIME_DIR/$app_id.socket

# --- X server and tray host ------------------------------------------------------------------------
start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"

main_windows() { xdotool search --onlyvisible --name '^Pelko$' 2>/dev/null | sort; }
main_window_count() { main_windows | grep -c .; }
has_main_window() { (($(main_window_count) == 1)); }
no_main_window() { (($(main_window_count) == 0)); }

tray_icon_count() { tray_icons | grep -c .; }
one_tray_icon() { (($(tray_icon_count) == 1)); }
no_tray_icon() { (($(tray_icon_count) == 0)); }

lock_pid() { head -1 "$lock" 2>/dev/null; }
listening_as() { [[ -S $socket && $(lock_pid) == "$1" ]]; }

# Starts the running copy (pelko, or the COMMAND that runs it) and waits until it is in the
# tray and listens.
#   start_first WHAT [COMMAND...]
start_first() {
    local what=$1
    shift
    (($# > 0)) || set -- "$pelko"
    start "$@" >>"$work/pelko.log" 2>&1
    first=$started
    wait_for 15 listening_as "$first" || die "$what: pelko did not take the lock (see $work/pelko.log)"
    wait_for 10 one_tray_icon || die "$what: no tray icon appeared"
    sleep 0.3
    no_main_window || fail "$what: the window is shown; pelko should start in the tray"
}

# A second start: ends by itself with status 0, and the window comes out of the tray.
second_start() {
    local what=$1 status
    timeout 10 "$pelko" >>"$work/second.log" 2>&1
    status=$?
    ((status == 0)) || fail "$what: the second pelko ended with status $status"
    kill -0 "$first" 2>/dev/null || fail "$what: the first pelko is gone"
    if wait_for 10 has_main_window; then
        say "ok: $what: the window came to the front"
    else
        fail "$what: $(main_window_count) main windows are shown, 1 expected"
    fi
    wait_for 5 no_tray_icon || fail "$what: $(tray_icon_count) tray icon(s) left; back from the tray there is none"
    # With no window manager the program sets the X input focus itself.
    has_focus || fail "$what: the keyboard focus is not in the window"
}

# Whether the X input focus is in the main window (on it or on one of its children).
has_focus() {
    local id parent
    id=$(xdotool getwindowfocus 2>/dev/null)
    for _ in 1 2 3 4; do
        [[ $id =~ ^[0-9]+$ && $id != 0 ]] || return 1
        main_windows | grep -qx "$id" && return 0
        # xwininfo with no window given would wait for a click: the id is checked above.
        parent=$(xwininfo -children -id "$id" 2>/dev/null | awk '/Parent window id/ {print $4}')
        [[ $parent =~ ^0x[0-9a-fA-F]+$ ]] || return 1
        id=$((parent))
    done
    return 1
}

# --- 1. a second start while pelko is in the tray, and while it is shown ------------------------
start_first "start"
second_start "from the tray"
timeout 10 "$pelko" >>"$work/second.log" 2>&1 || fail "while shown: the second pelko did not end with 0"
sleep 0.3
(($(main_window_count) == 1)) || fail "while shown: $(main_window_count) main windows"
(($(tray_icon_count) == 0)) || fail "while shown: a tray icon appeared"

# --- 2. after SIGKILL ------------------------------------------------------------------------------
kill -KILL "$first"
wait "$first" 2>/dev/null
[[ -e $lock && -S $socket ]] || fail "SIGKILL left no lock and socket behind; the next step checks nothing"
dead=$first
start_first "after SIGKILL"
[[ $(lock_pid) != "$dead" ]] || fail "after SIGKILL: the lock still names the killed process"
second_start "after SIGKILL, from the tray"

# --- 3. a burst of clients past a small open-file limit --------------------------------------------
stop "$first"
printf '[Window]\nVisible=False\n' >"$XDG_CONFIG_HOME/Pelko/Pelko.ini"
start_first "open-file limit" prlimit --nofile=64:64 "$pelko"
inode=$(stat -c %i "$socket")
"$burst" "$socket" 300 1500 >"$work/burst.out" 2>&1 || fail "burst: the helper failed: $(cat "$work/burst.out")"
say "burst of 300 clients: $(cat "$work/burst.out")"
kill -0 "$first" 2>/dev/null || die "burst: pelko is gone"
if [[ -S $socket && $(stat -c %i "$socket") == "$inode" ]]; then
    say "ok: burst: the socket stayed in place"
else
    fail "burst: the socket file was removed or replaced"
fi
text=$'引用する\n二行目'
set_clipboard "$text"
timeout 40 "$pelko" --quote >"$work/burst-quote.out" 2>"$work/burst-quote.err"
status=$?
((status == 0)) || fail "burst: pelko --quote ended with status $status: $(cat "$work/burst-quote.err")"
printf '>引用する\n>二行目\n' >"$work/burst-expected"
if wait_for 10 clipboard_holds "$work/burst-expected"; then
    say "ok: burst: pelko --quote quoted the clipboard afterwards"
else
    fail "burst: the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)'"
fi
# The confirmation box.
if wait_for 10 one_dialog; then
    xdotool windowfocus --sync "$(visible_dialog)" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 no_dialog || fail "burst: the confirmation did not close on Return"
else
    fail "burst: no confirmation appeared"
fi
second_start "after the burst, from the tray"

end_checks "files in $work"
