# shellcheck shell=bash
# Shared by the end-to-end scripts: the background processes a script starts, ended when it
# exits, and polling. Source it from bash.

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
