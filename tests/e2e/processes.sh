# shellcheck shell=bash
# Shared by the end-to-end scripts: the background processes a script starts, ended when it
# exits, polling, failed checks, a private home, and the X server and tray host they run in.
# Source it from bash.

pids=()
started=
failures=0

say() { printf '%s\n' "$*"; }

# A check failed: the script goes on, and end_checks ends it with status 1.
fail() {
    say "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A check failed that the script cannot go on from: it ends at once with status 1. A script
# that wants a record of the moment (a screenshot) defines last_words, which runs first.
die() {
    say "FAIL: $*" >&2
    describe_x_server >&2
    if declare -F last_words >/dev/null; then
        last_words
    fi
    exit 1
}

# Ends the script: status 1 with the number of failed checks and FAILED_NOTE (where to look)
# when any failed, else status 0, with PASSED_NOTE if one is given.
#   end_checks FAILED_NOTE [PASSED_NOTE]
end_checks() {
    if ((failures > 0)); then
        say "$failures check(s) failed; $1" >&2
        exit 1
    fi
    say "all checks passed${2:+; $2}"
    exit 0
}

# Prints the full path of PROGRAM, a program the script was given; ends the script with
# status 1 and the USAGE line when it is no executable file.
#   pelko=$(program_argument PROGRAM USAGE) || exit 1
program_argument() {
    if [[ -z $1 || ! -x $1 ]]; then
        echo "$2  (no program at '$1')" >&2
        exit 1
    fi
    realpath "$1"
}

# Makes FOLDER, emptied first with --fresh, and sets $work to its full path.
#   work_folder [--fresh] FOLDER
work_folder() {
    if [[ $1 == --fresh ]]; then
        shift
        rm -rf "$1"
    fi
    mkdir -p "$1"
    # shellcheck disable=SC2034 # for the script
    work=$(realpath "$1")
}

# Gives the programs an empty home of their own in FOLDER ($home): configuration, cache and a
# runtime folder only the user may enter, a UTF-8 locale, and nothing of the caller's desktop
# session (pelko must use the X server the script starts, not a platform it inherits).
private_home() {
    home=$1
    rm -rf "$home"
    mkdir -p "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
}

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
}
trap cleanup EXIT

# Starts a program in the background and remembers its process id in $started.
start() {
    "$@" &
    started=$!
    pids+=("$started")
}

# Ends one process that this script started.
stop() {
    local pid=$1 keep=() p
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    for p in "${pids[@]}"; do
        [[ $p == "$pid" ]] || keep+=("$p")
    done
    pids=("${keep[@]}")
}

# Ends the script as skipped (77) when one of the tools is missing; HINT names the Debian
# packages that hold them. The project's test command installs every tool, so there
# (PELKO_REQUIRE_ALL_TESTS) a missing one is a failure.
require_tools() {
    local hint=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (Debian: $hint)" >&2
            [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
            exit 77
        fi
    done
}

# Repeats a command every tenth of a second until it succeeds or the seconds run out.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Starts Xvfb with a screen of the given geometry and exports DISPLAY once it accepts clients;
# the number is also in FOLDER/display, the log in FOLDER/xvfb.log. The number is drawn at
# random from 10 to 249 rather than the lowest free one: tests run one after another, and a
# server that is still going away could otherwise remove the files of the next server on the
# number it has just given up (the tests run under xvfb-run take 250 and up).
# The server does not reset when its last client leaves: it drops a client that connects
# during the reset, and the probe below is such a last client, right before the programs
# of the script connect ("cannot open display" on a busy machine).
start_x_server() {
    local screen=$1 folder=$2 attempt number
    : >"$folder/display"
    for ((attempt = 0; attempt < 8; attempt++)); do
        number=$((10 + RANDOM % 240))
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        start Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset 2>>"$folder/xvfb.log"
        # The server answering must be this one (its lock file names it), not another that took
        # the number first.
        if wait_for 15 xdpyinfo -display ":$number" >/dev/null 2>&1 &&
            [[ $(tr -dc 0-9 <"/tmp/.X$number-lock" 2>/dev/null) == "$started" ]]; then
            echo "$number" >"$folder/display"
            export DISPLAY=:$number
            x_server=$started
            return 0
        fi
        # Taken meanwhile, or the server failed: another number.
        stop "$started"
    done
    return 1
}

# Says whether the X server of start_x_server still runs and answers, for the record of a
# failure; nothing when the script started none.
x_server=
describe_x_server() {
    [[ -n $x_server ]] || return 0
    local state=gone
    if kill -0 "$x_server" 2>/dev/null; then
        state="running, $(xdpyinfo >/dev/null 2>&1 && echo answering || echo "not answering")"
    else
        wait "$x_server" 2>/dev/null
        state="gone (status $?)"
    fi
    say "the X server $DISPLAY (pid $x_server): $state; its socket and lock:" \
        "$(stat -c "%n %U %y;" "/tmp/.X11-unix/X${DISPLAY#:}" "/tmp/.X${DISPLAY#:}-lock" 2>&1 | tr "\n" " ")"
}

# Starts a private session bus on the socket SOCKET, logging to FOLDER/dbus.log, and exports
# DBUS_SESSION_BUS_ADDRESS; returns 1 when it does not come up. Its configuration
# (FOLDER/bus.conf, from session-bus.conf.in beside this file) has FOLDER/bus-services as its
# only service folder, never the machine's: a desktop's own services (the portal, kglobalaccel)
# must not start on a test's bus.
#   start_private_bus FOLDER SOCKET
start_private_bus() {
    local folder=$1 socket=$2 config
    config=$(<"$(dirname "${BASH_SOURCE[0]}")/session-bus.conf.in") || return 1
    mkdir -p "$folder/bus-services"
    printf '%s\n' "${config//@PELKO_BUS_SERVICE_DIR@/$folder/bus-services}" >"$folder/bus.conf"
    start dbus-daemon --config-file="$folder/bus.conf" --nofork --address="unix:path=$socket" \
        2>>"$folder/dbus.log"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$socket
    wait_for 10 test -S "$socket"
}

# The first item registered with the StatusNotifierWatcher on the session bus, as the unique
# bus name it registered under; nothing when there is none or no watcher.
sni_item() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems 2>/dev/null | grep -o ':[0-9]*\.[0-9]*' | head -1
}
has_sni_item() { [[ -n $(sni_item) ]]; }

# Activates the StatusNotifierItem of the bus name ITEM as a tray host does on a click.
activate_sni_item() {
    gdbus call --session --dest "$1" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
}

# Starts trayer as the tray host at the top right and waits until its panel shows. Its log is
# FOLDER/trayer.log.
start_tray_host() {
    local folder=$1
    start trayer --edge top --align right --widthtype request --height 32 >"$folder/trayer.log" 2>&1
    wait_for 10 xdotool search --onlyvisible --class trayer >/dev/null
}
