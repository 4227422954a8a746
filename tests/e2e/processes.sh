# shellcheck shell=bash
# Shared by the end-to-end scripts: the background processes a script starts, ended when it
# exits, polling, and the X server and tray host they run in. Source it from bash.

pids=()
started=

say() { printf '%s\n' "$*"; }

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

# Starts Xvfb with a screen of the given geometry on a display it picks itself (it writes the
# number to a file once it accepts clients) and exports DISPLAY. Its log is FOLDER/xvfb.log.
start_x_server() {
    local screen=$1 folder=$2
    : >"$folder/display"
    start Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log"
    wait_for 15 grep -q '[0-9]' "$folder/display" || return 1
    DISPLAY=:$(tr -dc 0-9 <"$folder/display")
    export DISPLAY
}

# Starts trayer as the tray host at the top right and waits until its panel shows. Its log is
# FOLDER/trayer.log.
start_tray_host() {
    local folder=$1
    start trayer --edge top --align right --widthtype request --height 32 >"$folder/trayer.log" 2>&1
    wait_for 10 xdotool search --onlyvisible --class trayer >/dev/null
}
