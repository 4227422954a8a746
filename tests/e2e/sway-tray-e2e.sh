#!/bin/bash
# End-to-end check of the tray click on a Wayland desktop: the real pelko program in a real
# headless sway session (wlroots, XWayland on, swaybar as the StatusNotifierItem host), with
# a native Wayland terminal (foot) holding the focus.
#
#   sway-tray-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Text goes onto the Wayland clipboard with wl-copy (and once from an X11 client on
# XWayland), the tray icon is activated as swaybar activates it (org.kde.StatusNotifierItem
# .Activate over the session bus), and wl-paste must then give the quotation byte for byte,
# while the focus stays on the terminal. Pelko runs on XWayland (its default on Wayland) and
# once more on Wayland itself (QT_QPA_PLATFORM=wayland); a 50 MB text goes through too.
#
# sway refuses to run as root: run as root, the script runs the session as the user nobody,
# in a private folder under /tmp with its own runtime folder and session bus, and removes it
# (swaysession.sh).
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).
# PELKO_E2E_BREAK=1 compares against a deliberately wrong quotation, to see the test fail.

# shellcheck disable=SC2317,SC2016

set -u
set -o pipefail

work=${2:-$PWD/sway-tray-e2e}
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
# shellcheck source=processes.sh
source "$here/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
require_tools "sway xwayland wl-clipboard foot dbus libglib2.0-bin xclip x11-utils jq" \
    sway Xwayland swaybar swaymsg wl-copy wl-paste foot dbus-daemon gdbus xclip xmessage jq cmp setpriv

mkdir -p "$work"
work=$(realpath "$work")

# shellcheck source=swaysession.sh
source "$here/swaysession.sh"
rerun_as_unprivileged "$work" "$here/sway-tray-e2e.sh" "$pelko" "$here/processes.sh" "$here/swaysession.sh" -- \
    "@BIN@/$(basename "$pelko")" @WORK@

# --- the expected quotation, computed without pelko's code ---------------------------------
# Lines end at CR LF, CR or LF; the text is read as if one more line end followed it. Every
# line gets the mark ">" and ends with LF (see large-clipboard-e2e.sh).
quote_expectation() {
    { cat "$1" && printf 'E'; } | LC_ALL=C sed 's/\r$//' | LC_ALL=C tr '\r' '\n' | head -c -1 |
        { cat && printf '\n'; } | LC_ALL=C sed 's/^/>/'
}
printf 'a\r\nb\rc\n' >"$work/self-in"
quote_expectation "$work/self-in" >"$work/self-out"
printf '>a\n>b\n>c\n>\n' >"$work/self-expected"
cmp -s "$work/self-out" "$work/self-expected" || die "the script's own expectation is broken"
rm -f "$work"/self-*

# --- a private home, runtime folder and session bus ------------------------------------------
home=$work/home
rm -rf "$home"
mkdir -p "$home/config/Pelko" "$home/cache"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM SESSION_MANAGER
# In the tray from the start, and no confirmation box: nothing of pelko's may take the focus.
printf '[Window]\nVisible=False\n[System]\nAddCheck=0\n' >"$XDG_CONFIG_HOME/Pelko/Pelko.ini"

# CI shows only what the test prints: on a fatal failure, print the ends of the logs too.
last_words() {
    local log
    for log in "$work"/sway.log "$work"/foot.log "$work"/pelko.log; do
        [[ -s $log ]] || continue
        say "--- the end of $(basename "$log"):" >&2
        tail -n 15 "$log" >&2
    done
}
start_sway_session "$work" || die "the sway session did not start"
say "sway on $WAYLAND_DISPLAY, XWayland on $DISPLAY, swaybar hosts the tray"

# The app id (Wayland) or class (X11) of the window that has the focus.
focused_window() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.focused? == true) |
        (.app_id // .window_properties.class // .name // "")' | head -1
}
terminal_focused() { [[ $(focused_window) == pelko-e2e-terminal ]]; }
# The terminal runs a command of its own: without one it runs the user's login shell, which
# for a system user such as nobody is nologin, and the window closes at once.
start foot --app-id pelko-e2e-terminal sleep infinity >"$work/foot.log" 2>&1
wait_for 15 terminal_focused || die "the terminal did not get the focus"

# Pelko's item is the only one, under the unique bus name it registered.
has_no_sni_item() { ! has_sni_item; }
start_pelko() {
    QT_LOGGING_RULES=pelko.clipboard.debug=true start "$@" "$pelko" >>"$work/pelko.log" 2>&1
    app=$started
    wait_for 15 has_sni_item || die "pelko registered no tray item (see $work/pelko.log)"
    item=$(sni_item)
}
stop_pelko() {
    stop "$app"
    wait_for 10 has_no_sni_item || fail "pelko's tray item stayed after it ended"
}
activate() {
    activate_sni_item "$item" || fail "$1: the activation was refused"
}

# Quotes the text in FILE from the tray and compares the clipboard with the expectation.
copier=
quote_from_tray() {
    local what=$1 in=$2 seconds=${3:-10}
    quote_expectation "$in" >"$work/$what-expected"
    if [[ ${PELKO_E2E_BREAK:-0} == 1 ]]; then
        printf 'deliberately wrong\n' >>"$work/$what-expected"
    fi
    local started_at=$EPOCHREALTIME
    activate "$what"
    # wl-paste reads whatever is on the clipboard: wait until it is no longer the source.
    wait_for "$seconds" sh -c '! timeout 20 wl-paste -n 2>/dev/null | cmp -s - "$1"' sh "$in"
    timeout 30 wl-paste -n >"$work/$what-clipboard" 2>/dev/null
    local elapsed
    elapsed=$(awk -v a="$started_at" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    if cmp -s "$work/$what-expected" "$work/$what-clipboard"; then
        say "ok: $what ($(stat -c %s "$in") bytes in, $(stat -c %s "$work/$what-clipboard") out, ${elapsed} s to read back)"
    else
        fail "$what: the clipboard differs from the expected quotation"
        cmp "$work/$what-expected" "$work/$what-clipboard" >&2
        head -c 300 "$work/$what-clipboard" | od -An -c | head -8 >&2
    fi
    local focus
    focus=$(focused_window)
    [[ $focus == pelko-e2e-terminal ]] || fail "$what: the focus moved to '$focus'"
}
wayland_copy() {
    [[ -n $copier ]] && stop "$copier"
    # A command started in the background reads /dev/null unless it redirects itself.
    start sh -c 'exec wl-copy --foreground --type "text/plain;charset=utf-8" <"$1"' sh "$1"
    copier=$started
    wait_for 10 sh -c 'timeout 20 wl-paste -n 2>/dev/null | cmp -s - "$1"' sh "$1" || {
        timeout 5 wl-paste -l >&2; timeout 5 wl-paste -n | head -c 200 | od -c | head >&2
        die "wl-copy did not take the clipboard"
    }
}

# --- 1. XWayland pelko, text from a Wayland program ------------------------------------------------
: >"$work/pelko.log"
start_pelko
grep -q 'clipboard through "\(ext\|zwlr\)_data_control_manager_v1"' "$work/pelko.log" ||
    fail "pelko does not use data-control (see $work/pelko.log)"
printf '引用のテストです。\n　全角スペースで始まる行\n\n𠮷野家で😀 <b>&amp;</b>\r\n最後の行\n' >"$work/text1"
wayland_copy "$work/text1"
quote_from_tray xwayland-from-wayland "$work/text1"
# The quotation stays on offer after its first paste.
timeout 10 wl-paste -n | cmp -s - "$work/xwayland-from-wayland-expected" ||
    fail "a second paste did not give the quotation again"
# Offered under the text types Qt offers on X11, each giving the same UTF-8 text.
printf '%s\n' STRING TEXT UTF8_STRING text/plain 'text/plain;charset=utf-8' >"$work/types-expected"
timeout 10 wl-paste -l | sort >"$work/types-offered"
cmp -s "$work/types-expected" "$work/types-offered" ||
    fail "the quotation is offered as $(tr '\n' ' ' <"$work/types-offered")"
for type in UTF8_STRING text/plain TEXT; do
    timeout 10 wl-paste -n -t "$type" | cmp -s - "$work/xwayland-from-wayland-expected" ||
        fail "the quotation as $type differs"
done

# --- 2. text from an X11 program ---------------------------------------------------------------------
# sway hands an X11 program's clipboard to Wayland while an X11 window has the focus, as
# after copying in it; then the user goes back to the terminal and clicks the tray.
start xmessage -name pelko-e2e-x11 'X11 window' 2>>"$work/xmessage.log"
x11_window=$started
wait_for 10 sh -c '[ "$(swaymsg -t get_tree | jq -r ".. | objects | select(.focused? == true) | .window_properties.instance // empty")" = pelko-e2e-x11 ]' ||
    die "the X11 window did not get the focus"
printf 'X11 のプログラムから\rコピーした\n二行\n' >"$work/text2"
[[ -n $copier ]] && stop "$copier"
start xclip -quiet -selection clipboard -i "$work/text2" 2>>"$work/xclip.log"
copier=$started
wait_for 10 sh -c 'timeout 20 wl-paste -n 2>/dev/null | cmp -s - "$1"' sh "$work/text2" ||
    die "the X11 clipboard did not reach Wayland"
swaymsg '[app_id=pelko-e2e-terminal] focus' >/dev/null
wait_for 5 terminal_focused || die "the terminal did not get the focus back"
quote_from_tray xwayland-from-x11 "$work/text2"
# Back in an X11 window, X11 programs see the quotation too.
swaymsg '[instance=pelko-e2e-x11] focus' >/dev/null
wait_for 10 sh -c 'timeout 5 xclip -selection clipboard -o 2>/dev/null | cmp -s - "$1"' sh "$work/xwayland-from-x11-expected" ||
    fail "X11 programs do not see the quotation"
stop "$x11_window"
swaymsg '[app_id=pelko-e2e-terminal] focus' >/dev/null
wait_for 5 terminal_focused || die "the terminal did not get the focus back"

# --- 3. a large text ---------------------------------------------------------------------------------
megabytes=${PELKO_E2E_MEGABYTES:-50}
LC_ALL=C awk -v total=$((megabytes * 1048576)) 'BEGIN {
    srand(11)
    n = split("引用|テスト|です。|abc|0123456789|<b>&amp;</b>|\t|　|😀|𠮷野家", words, "|")
    size = 0
    while (size < total) {
        line = ""
        count = int(rand() * 16)
        for (i = 0; i < count; i++)
            line = line words[1 + int(rand() * n)]
        end = rand() < 0.9 ? "\n" : "\r\n"
        printf "%s%s", line, end
        size += length(line) + length(end)
    }
}' >"$work/text3"
wayland_copy "$work/text3"
quote_from_tray "large-${megabytes}MB" "$work/text3" 60
# A reader that takes its time must not stop the program: while one sits on a full pipe,
# pelko still answers on the session bus. One that closes its end early ends only its own
# paste, and the quotation is still on offer in full.
start sh -c 'wl-paste -n | { sleep 4; cat >/dev/null; }'
slow_reader=$started
sleep 0.5
if ! timeout 3 gdbus call --session --timeout 2 --dest "$item" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Id >/dev/null 2>&1; then
    fail "pelko did not answer while a slow reader held a paste"
fi
timeout 10 wl-paste -n 2>/dev/null | head -c 1000 >/dev/null
wait "$slow_reader" 2>/dev/null
if ! kill -0 "$app" 2>/dev/null; then
    fail "pelko ended when a reader closed its pipe early"
    die "cannot go on without pelko"
fi
timeout 30 wl-paste -n 2>/dev/null | cmp -s - "$work/large-${megabytes}MB-expected" ||
    fail "after an early close the clipboard no longer holds the whole quotation"
rm -f "$work/text3" "$work/large-${megabytes}MB-"*
stop_pelko

# --- 4. pelko on Wayland itself -------------------------------------------------------------------
start_pelko env QT_QPA_PLATFORM=wayland
printf 'Wayland の窓でも\n引用できる\n' >"$work/text4"
wayland_copy "$work/text4"
quote_from_tray wayland-from-wayland "$work/text4"

# --- 5. the panel ends while pelko is in the tray ----------------------------------------------
pelko_window_shown() {
    swaymsg -t get_tree | jq -e '[.. | objects | select(.app_id? == "io.github.pelko.Pelko" or
        .window_properties.class? == "pelko") | select(.visible? == true)] | length > 0' >/dev/null
}
pelko_window_shown && fail "the window is shown, pelko should be in the tray"
# swaybar leaves sway's process tree; the session bus knows which process holds the watcher.
swaybar_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID org.kde.StatusNotifierWatcher 2>/dev/null |
    grep -o '[0-9][0-9]*' | tail -1)
if [[ -n $swaybar_pid ]]; then
    kill "$swaybar_pid"
    if wait_for 5 pelko_window_shown; then
        say "ok: the window came back when swaybar ended"
    else
        fail "swaybar ended and pelko's window stayed hidden"
    fi
else
    fail "no process holds the StatusNotifierWatcher"
fi
stop "$app"
[[ -n $copier ]] && stop "$copier"
quit_sway_session

end_checks "files in $work"
