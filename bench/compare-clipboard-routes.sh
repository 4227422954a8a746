#!/bin/bash
# Times a tray-click quotation of 10 MB and 100 MB on three routes, in a headless sway session
# (XWayland on, swaybar hosting the tray; run as nobody when started as root):
#
#   data-control   pelko (on XWayland) reads and sets the Wayland clipboard itself;
#                  wl-copy holds the text, a StatusNotifierItem activation starts the run
#   X11            pelko on XWayland through the X clipboard, as on an X11 desktop (the
#                  compositor hands it to Wayland only while an X11 window is focused, so
#                  xclip holds the text and reads the result here)
#   pipeline       wl-paste -n | pelko-quote | wl-copy
#   X11-pipeline   xclip -o | pelko-quote | xclip -i, the X11 route's counterpart
#
#   bench/compare-clipboard-routes.sh [BUILD_DIR]
#
# Each figure is the wall-clock time from the start (the activation, or the pipeline's start)
# until the result has been read back in full by a second program, median of RUNS (default 3)
# runs. SIZES (default "10 100") are megabytes of the sample text, ROUTES a choice of the
# four. The data-control and X11 figures include the tray icon's 200 ms flash before the run.
set -u
set -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The run as nobody has the helper scripts beside itself.
e2e=$root/tests/e2e
[[ -f $here/swaysession.sh ]] && e2e=$here
# shellcheck source=../tests/e2e/processes.sh
source "$e2e/processes.sh"
# shellcheck source=../tests/e2e/swaysession.sh
source "$e2e/swaysession.sh"
require_tools "sway xwayland wl-clipboard xclip dbus libglib2.0-bin" \
    sway Xwayland wl-copy wl-paste xclip dbus-daemon gdbus setpriv

# The build tree, or the flat folder of copies that the run as nobody gets.
if [[ -x $build/pelko ]]; then
    pelko=$build/pelko quote=$build/pelko-quote generate=$build/pelko-sample-text
else
    pelko=$build/src/pelko quote=$build/src/cli/pelko-quote generate=$build/bench/pelko-sample-text
fi
for program in "$pelko" "$quote" "$generate"; do
    [[ -x $program ]] || {
        echo "compare-clipboard-routes: $program is missing; build the tree first" >&2
        exit 1
    }
done
results=${PELKO_SESSION_WORK:-$(mktemp -d /tmp/pelko-bench-routes.XXXXXX)}
rerun_as_unprivileged "$results" "$here/compare-clipboard-routes.sh" "$e2e/processes.sh" "$e2e/swaysession.sh" \
    "$pelko" "$quote" "$generate" -- @BIN@

work=$results
runs=${RUNS:-3}
sizes=${SIZES:-10 100}

home=$work/home
mkdir -p "$home/config/Pelko" "$home/cache"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM SESSION_MANAGER
printf '[Window]\nVisible=False\n[System]\nAddCheck=0\n' >"$XDG_CONFIG_HOME/Pelko/Pelko.ini"
start_sway_session "$work" || exit 1

now() { printf '%s' "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
activate() { activate_sni_item "$(sni_item)"; }

# On the X11 route pelko has no Wayland display, so it keeps to the X clipboard.
start_pelko_for() {
    if [[ $1 == X11 ]]; then
        start env -u WAYLAND_DISPLAY "$pelko" >>"$work/pelko.log" 2>&1
    else
        start "$pelko" >>"$work/pelko.log" 2>&1
    fi
    app=$started
    wait_for 15 has_sni_item || {
        echo "pelko registered no tray item" >&2
        exit 1
    }
}
wayland_holds() { timeout 60 wl-paste -l 2>/dev/null | grep -q .; }
x11_holds() { timeout 60 xclip -selection clipboard -o 2>/dev/null | head -c 1 | grep -q .; }

printf '| route | MB | median ms | runs (ms) |\n|---|---|---|---|\n' >"$work/table"
for mb in $sizes; do
    "$generate" $((mb * 1000000)) >"$work/text-$mb"
done
for route in ${ROUTES:-data-control X11 pipeline X11-pipeline}; do
    [[ $route == *pipeline ]] || start_pelko_for "$route"
    for mb in $sizes; do
        times=()
        for ((run = 0; run < runs; ++run)); do
            # The program holding the text ends once another has taken the clipboard.
            if [[ $route == X11* ]]; then
                start xclip -quiet -selection clipboard -i "$work/text-$mb" 2>/dev/null
                holder=$started
                wait_for 20 x11_holds
            else
                start sh -c 'exec wl-copy --foreground <"$1"' sh "$work/text-$mb"
                holder=$started
                wait_for 20 wayland_holds
            fi
            sleep 0.2
            t0=$(now)
            case $route in
            data-control | X11) activate ;;
            pipeline) timeout 120 wl-paste -n | "$quote" | wl-copy ;;
            X11-pipeline)
                timeout 120 xclip -selection clipboard -o | "$quote" | xclip -selection clipboard -i 2>/dev/null
                ;;
            esac
            # Waited for directly, not polled, so that the time is exact; a holder that never
            # lets go is ended after two minutes.
            (sleep 120 && kill "$holder" 2>/dev/null) &
            watchdog=$!
            wait "$holder" 2>/dev/null
            kill "$watchdog" 2>/dev/null
            wait "$watchdog" 2>/dev/null
            if [[ $route == X11* ]]; then
                timeout 120 xclip -selection clipboard -o >"$work/out"
            else
                timeout 120 wl-paste -n >"$work/out"
            fi
            elapsed=$(since "$t0")
            stop "$holder"
            times+=("$elapsed")
            say "$route ${mb} MB run $((run + 1)): $elapsed ms, $(stat -c %s "$work/out") bytes out" >&2
        done
        printf '| %s | %s | %s | %s |\n' "$route" "$mb" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}" \
            >>"$work/table"
    done
    [[ $route == *pipeline ]] || stop "$app"
done
rm -f "$work"/text-* "$work/out"
cat "$work/table"
quit_sway_session
exit 0
