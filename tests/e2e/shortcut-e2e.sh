#!/bin/bash
# End-to-end check of the global shortcut with the real program on a virtual X server with a
# tray host (trayer): the X11 key grab.
#
#   shortcut-e2e.sh PELKO_BINARY HOLDKEY_HELPER [WORK_DIR [APP_ID]]
#
# 1. The store holds "System"/"QuoteShortcut" = Ctrl+Alt+Q. pelko starts in the tray; another
#    window has the keyboard focus; xdotool presses Ctrl+Alt+Q, also with NumLock and with
#    CapsLock on: every press quotes the X clipboard once, also when the keys are held down
#    long enough to repeat. Ctrl+Q alone does not.
# 2. The time from the key press to the quotation on the clipboard, 20 times: the median and
#    the spread are printed (they include the tray icon's 200 ms flash, as a click has it).
# 3. Another program (HOLDKEY_HELPER) holds Ctrl+Alt+Q: pelko tells so in a box at start-up,
#    once; the next start shows no box, and the keys still do not quote.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

pelko=${1:-}
helper=${2:-}
work=${3:-$PWD/shortcut-e2e}
app_id=${4:-io.github.pelko.Pelko}
if [[ -z $pelko || ! -x $pelko || -z $helper || ! -x $helper ]]; then
    echo "usage: $0 PELKO_BINARY HOLDKEY_HELPER [WORK_DIR [APP_ID]]" >&2
    exit 1
fi
pelko=$(realpath "$pelko")
helper=$(realpath "$helper")

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
work_folder --fresh "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer" Xvfb trayer xdotool xclip xprop xmessage

private_home "$work/home"
mkdir -p "$home/config/Pelko"
store=$XDG_CONFIG_HOME/Pelko/Pelko.ini
# No confirmation, so that presses follow each other without a box to close.
printf '[System]\nAddCheck=0\nQuoteShortcut=Ctrl+Alt+Q\n[Window]\nVisible=False\n' >"$store"
lock=$XDG_RUNTIME_DIR/$app_id.lock

start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"

listening_as() { [[ -S $XDG_RUNTIME_DIR/$app_id.socket && $(head -1 "$lock" 2>/dev/null) == "$1" ]]; }

start_pelko() {
    start "$pelko" >>"$work/pelko.log" 2>&1
    app=$started
    wait_for 15 listening_as "$app" || die "pelko did not start (see $work/pelko.log)"
    # The grab is taken once the window is up; give the event loop a moment.
    sleep 0.5
}

# Another window, which has the keyboard focus while the keys are pressed.
start xmessage -geometry 300x100+300+300 "another program" 2>>"$work/xmessage.log"
wait_for 10 xdotool search --onlyvisible --class xmessage >/dev/null || die "xmessage did not appear"
other_window=$(xdotool search --onlyvisible --class xmessage | head -1)
focus_other() { xdotool windowfocus --sync "$other_window" 2>/dev/null; }

clipboard_is() { [[ $(xclip -selection clipboard -o 2>/dev/null) == "$1" ]]; }

# Presses the keys with another window focused; the clipboard must then hold the quotation.
press_quotes() {
    local what=$1 keys=$2
    set_clipboard "$what"
    focus_other
    xdotool key --clearmodifiers "$keys"
    if wait_for 5 clipboard_is ">$what"; then
        say "ok: $what: $keys quoted"
    else
        fail "$what: after $keys the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)'"
    fi
}

# --- 1. the keys quote, whatever the lock keys --------------------------------------------------
start_pelko
[[ $(dialog_count) == 0 ]] || fail "start: a box is open; the shortcut should have been free"
press_quotes "plain" ctrl+alt+q
xdotool key Num_Lock
press_quotes "numlock" ctrl+alt+q
xdotool key Num_Lock
xdotool key Caps_Lock
press_quotes "capslock" ctrl+alt+q
xdotool key Caps_Lock
# One press, one quotation: a second mark would show a double quotation.
sleep 0.5
clipboard_is ">capslock" || fail "capslock: quoted more than once"

# Keys held down repeat: the repeated presses quote nothing more.
set_clipboard "held down"
focus_other
xdotool keydown --clearmodifiers ctrl+alt+q
sleep 1.5
xdotool keyup ctrl+alt+q
wait_for 5 clipboard_is ">held down" || fail "held down: no quotation"
sleep 0.6
clipboard_is ">held down" || fail "held down: the repeated presses quoted again: $(xclip -selection clipboard -o 2>/dev/null | head -c 40)"

set_clipboard "other keys"
focus_other
xdotool key --clearmodifiers ctrl+q
sleep 0.6
clipboard_is "other keys" || fail "other keys: Ctrl+Q quoted; only Ctrl+Alt+Q should"

# --- 2. the time from the key press to the quotation ---------------------------------------------
times=()
for run in $(seq 1 20); do
    set_clipboard "run $run"
    focus_other
    t0=$(date +%s%N)
    xdotool key --clearmodifiers ctrl+alt+q
    # Polled as fast as xclip reads it, not every tenth of a second as wait_for does.
    deadline=$((t0 + 5000000000))
    until clipboard_is ">run $run" || (($(date +%s%N) > deadline)); do :; done
    t1=$(date +%s%N)
    if ! clipboard_is ">run $run"; then
        fail "timing run $run: no quotation"
        continue
    fi
    times+=($(((t1 - t0) / 1000000)))
done
if ((${#times[@]} == 20)); then
    mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
    median=$(((sorted[9] + sorted[10]) / 2))
    say "key press to quotation on the clipboard, 20 runs: median ${median} ms, min ${sorted[0]} ms, max ${sorted[19]} ms"
    say "  (from before xdotool key to the first xclip read that sees it; the 200 ms flash is in every figure)"
fi

stop "$app"

# --- 3. another program holds the keys ----------------------------------------------------------
start "$helper" ctrl+alt q >"$work/helper.out" 2>&1
holder=$started
wait_for 5 grep -qx held "$work/helper.out" || die "the helper did not take Ctrl+Alt+Q: $(cat "$work/helper.out")"
start_pelko
if wait_for 5 one_dialog; then
    say "ok: taken: pelko told at start-up that the keys are held by another program"
else
    fail "taken: no box at start-up"
fi
grep -q '^QuoteShortcutReported=' "$store" || fail "taken: the store does not remember the report"
xdotool key --clearmodifiers Return
wait_for 5 no_dialog || fail "taken: the box did not close"
set_clipboard "held elsewhere"
focus_other
xdotool key --clearmodifiers ctrl+alt+q
sleep 0.6
clipboard_is "held elsewhere" || fail "taken: the keys quoted although another program holds them"
stop "$app"

start_pelko
sleep 1
if no_dialog; then
    say "ok: taken: the next start says nothing"
else
    fail "taken: the box came again at the next start"
fi
stop "$app"
stop "$holder"

# The keys are free again: they quote, and the remembered report is gone.
start_pelko
press_quotes "free again" ctrl+alt+q
grep -q '^QuoteShortcutReported=.' "$store" && fail "free again: the store still remembers the report"
stop "$app"

end_checks "files in $work"
