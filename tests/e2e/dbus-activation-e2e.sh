#!/bin/bash
# End-to-end check of Pelko on the session bus, with the real program on a virtual X server
# with a tray host (trayer) and a private session bus whose only service is Pelko's own, as
# the installed service file gives it (the program started with --tray).
#
#   dbus-activation-e2e.sh PELKO_BINARY [WORK_DIR [APP_ID]]
#
# 1. No copy runs: a launcher's ActivateAction("quote") has the bus start one in the tray (no
#    window shown), which quotes the X clipboard.
# 2. Activate shows the window; Open and an unknown action are refused with an error.
# 3. pelko --quit ends it, its settings saved: status 0, the name and the lock let go; a
#    second pelko --quit finds none: status 1.
# 4. ActivateAction("show") starts a copy with its window shown; ActivateAction("quit") ends it.
# 5. Without a session bus, pelko --quit ends the running copy through its socket.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${2:-$PWD/dbus-activation-e2e}
app_id=${3:-io.github.pelko.Pelko}
object_path=/${app_id//./\/}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
usage="usage: $0 PELKO_BINARY [WORK_DIR [APP_ID]]"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
work_folder --fresh "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer dbus libglib2.0-bin" Xvfb trayer xdotool xclip xwininfo \
    dbus-daemon gdbus

private_home "$work/home"
lock=$XDG_RUNTIME_DIR/$app_id.lock
settings=$XDG_CONFIG_HOME/Pelko/Pelko.ini

# The copies the bus starts are not our children: they are ended through the pid in the lock.
end_copy() {
    local pid
    pid=$(head -1 "$lock" 2>/dev/null) && [[ -n $pid ]] && kill "$pid" 2>/dev/null
}
trap 'end_copy; cleanup' EXIT

start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"
start_private_bus "$work" "$work/bus" || die "dbus-daemon did not start (see $work/dbus.log)"
printf '[D-BUS Service]\nName=%s\nExec=%s --tray\n' "$app_id" "$pelko" >"$work/bus-services/$app_id.service"

# Calls a method of org.freedesktop.Application; its answer (or error) is in $work/answer.
application() {
    gdbus call --session --dest "$app_id" --object-path "$object_path" \
        --method "org.freedesktop.Application.$1" "${@:2}" >"$work/answer" 2>&1
}
name_owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$app_id" 2>/dev/null | grep -q true
}
running() { [[ -s $lock ]] && kill -0 "$(head -1 "$lock" 2>/dev/null)" 2>/dev/null; }
stopped() { ! running && ! name_owned; }

# Closes the confirmation box with Return, if one comes.
close_confirmation() {
    local box
    wait_for 5 has_dialog || return 0
    box=$(visible_dialog) || return 0
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 no_dialog || fail "$1: the box did not close on Return"
}

# --- 1. a launcher's action starts a copy in the tray, which quotes --------------------------
set_clipboard "一行目
二行目"
if application ActivateAction quote '[]' '{}'; then
    say "ok: ActivateAction quote answered"
else
    fail "ActivateAction quote: $(cat "$work/answer")"
fi
wait_for 15 running || die "the bus started no Pelko for the action (see $work/dbus.log)"
if wait_for 10 sh -c 'xclip -selection clipboard -o 2>/dev/null | grep -qx ">一行目"'; then
    say "ok: the copy started for the action quoted the clipboard"
else
    fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)' after the quote action"
fi
close_confirmation "quote action"
main_hidden || fail "the copy started for the quote action shows its window"

# --- 2. Activate, and what is refused --------------------------------------------------------
application Activate '{}' || fail "Activate: $(cat "$work/answer")"
if wait_for 10 main_shown; then
    say "ok: Activate shows the window"
else
    fail "Activate did not show the window"
fi
if application Open "['file:///etc/hostname']" '{}'; then
    fail "Open was taken: $(cat "$work/answer")"
else
    grep -q NotSupported "$work/answer" || fail "Open was refused with '$(cat "$work/answer")'"
fi
if application ActivateAction frobnicate '[]' '{}'; then
    fail "an unknown action was taken"
else
    grep -q InvalidArgs "$work/answer" || fail "an unknown action was refused with '$(cat "$work/answer")'"
fi

# --- 3. pelko --quit -------------------------------------------------------------------------
rm -f "$settings"
"$pelko" --quit >"$work/quit.out" 2>&1
status=$?
if ((status == 0)); then
    say "ok: pelko --quit: status 0"
else
    fail "pelko --quit: status $status: $(cat "$work/quit.out")"
fi
stopped || fail "the copy still runs (or holds its name) after pelko --quit"
[[ -s $settings ]] || fail "pelko --quit: the settings were not saved"
"$pelko" --quit >"$work/quit-none.out" 2>&1
status=$?
if ((status == 1)) && grep -q 'not running' "$work/quit-none.out"; then
    say "ok: pelko --quit with no copy: status 1"
else
    fail "pelko --quit with no copy: status $status: $(cat "$work/quit-none.out")"
fi

# --- 4. the show and quit actions ------------------------------------------------------------
application ActivateAction show '[]' '{}' || fail "ActivateAction show: $(cat "$work/answer")"
if wait_for 15 main_shown; then
    say "ok: ActivateAction show starts a copy with its window shown"
else
    fail "ActivateAction show showed no window"
fi
rm -f "$settings"
application ActivateAction quit '[]' '{}'
if wait_for 10 stopped; then
    say "ok: ActivateAction quit ends the copy"
else
    fail "ActivateAction quit did not end the copy"
fi
[[ -s $settings ]] || fail "ActivateAction quit: the settings were not saved"

# --- 5. without a session bus: the socket ----------------------------------------------------
(
    unset DBUS_SESSION_BUS_ADDRESS
    exec "$pelko" --tray
) >"$work/nobus.log" 2>&1 &
pids+=($!)
wait_for 15 running || die "pelko --tray without a bus did not start (see $work/nobus.log)"
sleep 0.5
rm -f "$settings"
(
    unset DBUS_SESSION_BUS_ADDRESS
    exec "$pelko" --quit
) >"$work/quit-nobus.out" 2>&1
status=$?
if ((status == 0)) && wait_for 5 sh -c '! kill -0 "$1" 2>/dev/null' sh "${pids[-1]}"; then
    say "ok: pelko --quit without a session bus ends the copy through its socket"
else
    fail "pelko --quit without a bus: status $status: $(cat "$work/quit-nobus.out")"
fi
[[ -s $settings ]] || fail "pelko --quit without a bus: the settings were not saved"

end_checks "see $work"
