#!/bin/bash
# Measures how long the program takes from its start to its window on a fresh session bus
# whose desktop portal takes a while to start, as on the first start after login: the bus
# starts the portal on the first call to it, and a program that waits for that answer shows
# its window only after it.
#
#   bench/start-with-slow-portal.sh PELKO_BINARY FAKE_PORTAL [WORK_DIR]
#
# FAKE_PORTAL is the tests' tst_dbusshortcuts, which plays the portal with --fake-portal. It
# is started by the private bus (a configuration of its own, no service of the machine) after
# DELAY seconds (default 0.4). A shortcut is stored, so that the program binds it at start.
# Each of RUNS starts (default 5) gets a fresh bus; printed are the milliseconds from the start
# of pelko --show to its window being shown, and the median.
set -u
set -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/processes.sh
source "$here/../tests/e2e/processes.sh"
usage="usage: $0 PELKO_BINARY FAKE_PORTAL [WORK_DIR]"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
fake_portal=$(program_argument "${2:-}" "$usage") || exit 1
work_folder --fresh "${3:-$PWD/start-with-slow-portal}"
# shellcheck source=../tests/e2e/windows.sh
source "$here/../tests/e2e/windows.sh"
require_tools "xvfb x11-utils xdotool dbus libglib2.0-bin" Xvfb xdotool dbus-daemon gdbus
runs=${RUNS:-5}
delay=${DELAY:-0.4}

private_home "$work/home"
start_x_server 1024x768x24 "$work" || die "Xvfb did not start"
mkdir -p "$XDG_CONFIG_HOME/Pelko"
printf '[System]\nQuoteShortcut=Ctrl+Alt+Q\n' >"$XDG_CONFIG_HOME/Pelko/Pelko.ini"
printf '#!/bin/sh\nsleep %s\nexec "%s" --fake-portal grant "%s"\n' "$delay" "$fake_portal" "$work/portal.log" \
    >"$work/slow-portal"
chmod +x "$work/slow-portal"

now_ms() {
    local ns
    ns=$(date +%s%N)
    printf '%s\n' $((ns / 1000000))
}

times=()
for ((run = 1; run <= runs; ++run)); do
    bus_folder=$work/bus-$run
    mkdir -p "$bus_folder"
    start_private_bus "$bus_folder" "$bus_folder/socket" || die "dbus-daemon did not start"
    bus_pid=$started
    printf '[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=%s\n' "$work/slow-portal" \
        >"$bus_folder/bus-services/org.freedesktop.portal.Desktop.service"
    began=$(now_ms)
    start "$pelko" --show >>"$work/pelko.log" 2>&1
    pelko_pid=$started
    until main_shown; do
        sleep 0.005
        (($(now_ms) - began < 20000)) || die "the window did not show (see $work/pelko.log)"
    done
    times+=($(($(now_ms) - began)))
    say "run $run: ${times[-1]} ms to the window"
    stop "$pelko_pid"
    wait_for 5 main_hidden
    # The portal the bus started for this run is no child of ours: ended through its pid.
    portal_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.portal.Desktop 2>/dev/null |
        grep -o '[0-9][0-9]*' | head -1)
    [[ -n $portal_pid ]] && kill "$portal_pid" 2>/dev/null
    stop "$bus_pid"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
say "median: $median ms to the window (portal start $delay s)"
