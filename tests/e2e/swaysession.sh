# shellcheck shell=bash
# A headless sway session for the end-to-end tests and benchmarks: sway with XWayland and
# swaybar as the tray host, on a private session bus, in the current user's own runtime
# folder. Source it from bash after processes.sh.

# $started is processes.sh's, and sh -c scripts take "$1" literally.
# shellcheck disable=SC2154,SC2016

# sway refuses to run as root. Run as root, this runs SCRIPT again as the user nobody, with
# copies of the FILES it needs (the build tree may sit where nobody cannot enter) in a
# private folder under /tmp, and ends with its status; otherwise it returns at once. In the
# ARGUMENTS, @BIN@ stands for the folder of the copies and @WORK@ for a work folder that is
# copied back to WORK afterwards.
#   rerun_as_unprivileged WORK SCRIPT FILES... -- ARGUMENTS...
rerun_as_unprivileged() {
    [[ $(id -u) == 0 && -z ${PELKO_SESSION_BIN:-} ]] || return 0
    local work=$1 script=$2 session status
    shift 2
    local files=()
    while (($# > 0)) && [[ $1 != -- ]]; do
        files+=("$1")
        shift
    done
    shift
    session=$(mktemp -d /tmp/pelko-sway-session.XXXXXX) || exit 1
    local arguments=() argument
    for argument in "$@"; do
        argument=${argument//@BIN@/$session/bin}
        arguments+=("${argument//@WORK@/$session/work}")
    done
    mkdir "$session/bin" "$session/work"
    # start_private_bus reads the bus configuration from beside processes.sh.
    cp "$script" "${files[@]}" "$(dirname "${BASH_SOURCE[0]}")/session-bus.conf.in" "$session/bin/"
    chown -R nobody:nogroup "$session"
    chmod 700 "$session"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env PELKO_SESSION_BIN="$session/bin" PELKO_SESSION_WORK="$session/work" HOME="$session" \
        "$session/bin/$(basename "$script")" "${arguments[@]}"
    status=$?
    cp -r "$session/work/." "$work/" 2>/dev/null
    rm -rf "$session"
    exit "$status"
}

# Starts the session with its logs in FOLDER, and exports XDG_RUNTIME_DIR (a new private
# folder under /tmp, removed on exit), DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, SWAYSOCK
# and DISPLAY (XWayland's). Returns 1 with a message on standard error when a part does not
# come up. Call quit_sway_session before the script ends; the EXIT trap does it too.
start_sway_session() {
    local folder=$1
    sway_runtime=$(mktemp -d /tmp/pelko-sway-runtime.XXXXXX) || return 1
    chmod 700 "$sway_runtime"
    trap 'quit_sway_session; cleanup; rm -rf "$sway_runtime"' EXIT
    export XDG_RUNTIME_DIR=$sway_runtime XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
    unset WAYLAND_DISPLAY DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS

    start_private_bus "$folder" "$XDG_RUNTIME_DIR/bus" || {
        echo "dbus-daemon did not start" >&2
        return 1
    }
    cat >"$XDG_RUNTIME_DIR/sway-config" <<'CONFIG'
xwayland enable
output HEADLESS-1 resolution 1280x800
exec echo "$DISPLAY" > "$XDG_RUNTIME_DIR/x-display"
bar {
    status_command true
    tray_output *
}
CONFIG
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        start sway -c "$XDG_RUNTIME_DIR/sway-config" >"$folder/sway.log" 2>&1
    sway_pid=$started
    wait_for 15 sway_has_socket 'wayland-[0-9]*' || {
        echo "sway did not start (see $folder/sway.log)" >&2
        return 1
    }
    WAYLAND_DISPLAY=$(sway_socket 'wayland-[0-9]*')
    WAYLAND_DISPLAY=${WAYLAND_DISPLAY##*/}
    export WAYLAND_DISPLAY
    wait_for 10 sway_has_socket 'sway-ipc.*' || {
        echo "sway opened no IPC socket" >&2
        return 1
    }
    SWAYSOCK=$(sway_socket 'sway-ipc.*')
    export SWAYSOCK
    wait_for 15 grep -q : "$XDG_RUNTIME_DIR/x-display" || {
        echo "sway started no XWayland" >&2
        return 1
    }
    DISPLAY=$(cat "$XDG_RUNTIME_DIR/x-display")
    export DISPLAY
    wait_for 15 sway_tray_hosted || {
        echo "swaybar registered no tray host" >&2
        return 1
    }
}

sway_socket() { find "$XDG_RUNTIME_DIR" -maxdepth 1 -name "$1" -type s | head -1; }
sway_has_socket() { [[ -n $(sway_socket "$1") ]]; }
sway_tray_hosted() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        IsStatusNotifierHostRegistered 2>/dev/null | grep -q true
}

quit_sway_session() {
    [[ -n ${SWAYSOCK:-} ]] && swaymsg exit >/dev/null 2>&1
    [[ -n ${sway_pid:-} ]] && wait_for 10 sh -c '! kill -0 "$1" 2>/dev/null' sh "$sway_pid"
    return 0
}
