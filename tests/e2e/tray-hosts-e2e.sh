#!/bin/bash
# End-to-end check of tray hosts that come and go, with the real pelko program on a virtual
# X server and a private session bus.
#
#   tray-hosts-e2e.sh PELKO_BINARY SNI_WATCHER_BINARY [WORK_DIR]
#
# XEmbed (trayer): pelko starts in the tray; the host ends, and the window must come back at
# once. With no host, "タスクトレイに入れる" keeps the window and says why, once. A host that
# starts then takes the icon.
# StatusNotifierItem (pelko-sni-watcher, a watcher and host on the session bus): pelko
# starts before any host, so its window shows; the host starts, "タスクトレイに入れる"
# registers the item with it and hides the window, an activation as a host sends it quotes,
# and when the host ends the window comes back.
#
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# shellcheck disable=SC2317

set -u
set -o pipefail

pelko=${1:-}
watcher=${2:-}
work=${3:-$PWD/tray-hosts-e2e}
if [[ -z $pelko || ! -x $pelko || -z $watcher || ! -x $watcher ]]; then
    echo "usage: $0 PELKO_BINARY SNI_WATCHER_BINARY [WORK_DIR]" >&2
    exit 1
fi
pelko=$(realpath "$pelko")
watcher=$(realpath "$watcher")
# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
work_folder "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer dbus libglib2.0-bin" \
    Xvfb trayer xdotool xclip xprop xwininfo dbus-daemon gdbus cmp

private_home "$work/home"
mkdir -p "$home/config/Pelko"
store=$XDG_CONFIG_HOME/Pelko/Pelko.ini
printf '[Window]\nVisible=False\n[System]\nAddCheck=0\n' >"$store"

start_x_server 1280x1024x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
bus=$(mktemp -u /tmp/pelko-e2e-bus.XXXXXX)
start_private_bus "$work" "$bus" || die "dbus-daemon did not start (see $work/dbus.log)"
trap 'cleanup; rm -f "$bus"' EXIT
say "display $DISPLAY, session bus $bus"

# --- the windows -----------------------------------------------------------------------------
# "タスクトレイに入れる", cmdTool(1): 120, 70 twips, 375 x 330 twips.
click_to_tray() {
    local window
    window=$(main_window) || return 1
    click_twips "$window" $((120 + 375 / 2)) $((70 + 330 / 2))
}

start_pelko() {
    start "$pelko" >>"$work/pelko.log" 2>&1
    app=$started
}
quit_pelko() {
    stop "$app"
}

# --- XEmbed: trayer ----------------------------------------------------------------------------
start_trayer() {
    start trayer --edge top --align right --widthtype request --height 32 >>"$work/trayer.log" 2>&1
    trayer=$started
    wait_for 10 xdotool search --onlyvisible --class trayer >/dev/null || die "trayer did not start"
}
# Whether trayer has embedded a window of pelko's.
icon_in_trayer() { tray_icon >/dev/null; }

: >"$work/pelko.log"
start_trayer
start_pelko
wait_for 15 icon_in_trayer || die "xembed: pelko's icon did not appear in trayer (see $work/pelko.log)"
main_hidden || fail "xembed: the window is shown, pelko should start in the tray"
say "ok: xembed: started in the tray"

stop "$trayer"
if wait_for 5 main_shown; then
    say "ok: xembed: the window came back when the host ended"
else
    fail "xembed: the host ended and the window stayed hidden"
fi

# No host now: the window stays and says why, once.
click_to_tray
if wait_for 5 has_dialog; then
    box=$(visible_dialog)
    say "ok: xembed: without a host, タスクトレイに入れる explains"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 is_gone "$box" ||
        fail "xembed: the box did not close on Return"
else
    fail "xembed: without a host, タスクトレイに入れる said nothing"
fi
main_shown || fail "xembed: without a host the window went away"
click_to_tray
sleep 1.5
has_dialog && fail "xembed: the missing tray was told a second time"
main_shown || fail "xembed: without a host the window went away"

# A host that starts later takes the icon.
start_trayer
click_to_tray
if wait_for 10 main_hidden && wait_for 10 icon_in_trayer; then
    say "ok: xembed: a host that started later took the icon"
else
    fail "xembed: after trayer started again, タスクトレイに入れる did not put pelko in the tray"
fi
quit_pelko
stop "$trayer"

# --- StatusNotifierItem: a watcher on the session bus -------------------------------------------
start_watcher() {
    start "$watcher" 2>>"$work/watcher.log"
    sni=$started
    wait_for 10 gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 || die "the watcher did not start"
}

# The settings say "in the tray", but no host is there yet: the window shows.
grep -q 'Visible=[Ff]alse' "$store" || fail "quitting from the tray did not keep Visible=False"
start_pelko
wait_for 15 main_shown || die "sni: with no host at start the window did not show (see $work/pelko.log)"
say "ok: sni: started before any host, the window shows"

start_watcher
sleep 0.5
click_to_tray
if wait_for 10 has_sni_item && wait_for 5 main_hidden; then
    say "ok: sni: a host that started later took the item"
else
    fail "sni: after the host started, タスクトレイに入れる did not register the item and hide the window"
fi
has_dialog && fail "sni: a box appeared although a host is there"

# A click as the host sends it quotes the X clipboard.
printf 'トレイから\n引用\n' >"$work/sni-in"
serve_clipboard "$work/sni-in"
printf '>トレイから\n>引用\n>\n' >"$work/sni-expected"
if [[ -n $(sni_item) ]]; then
    activate_sni_item "$(sni_item)" || fail "sni: the activation was refused"
    if wait_for 10 clipboard_holds "$work/sni-expected"; then
        say "ok: sni: an activation quoted the clipboard"
    else
        fail "sni: the activation did not quote the clipboard"
    fi
fi
stop "$clipboard_in"

stop "$sni"
if wait_for 5 main_shown; then
    say "ok: sni: the window came back when the host ended"
else
    fail "sni: the host ended and the window stayed hidden"
fi

# The panel restarted: the same icon registers with the new host.
start_watcher
sleep 0.5
click_to_tray
if wait_for 10 has_sni_item && wait_for 5 main_hidden; then
    say "ok: sni: after the host restarted the item registered again"
else
    fail "sni: after the host restarted, タスクトレイに入れる did not register the item"
fi
quit_pelko
stop "$sni"

end_checks "files in $work"
