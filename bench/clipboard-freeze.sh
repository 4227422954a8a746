#!/bin/bash
# Measures how long the program stops answering while it reads the X clipboard from programs
# that hand it over badly or slowly, on a virtual X server:
#
#   bench/clipboard-freeze.sh PELKO_BINARY OWNER_HELPER [WORK_DIR]
#
# OWNER_HELPER is the tests' clipboardowner_helper. For each case (CASES, default all of
# "silent trickle die targets large") it holds the clipboard, pelko --quote asks the running
# copy to quote, and meanwhile pelko --show is sent again and again: the longest stretch
# without an answer is the time the event loop was stopped (about 0.1 s when it never was: a
# start of pelko --show takes that). Also printed: how long pelko --quote took and what it said.
# "large" is a text of LARGE_MB megabytes (default 1024) in INCR pieces of 1 MiB.
set -u
set -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/processes.sh
source "$here/../tests/e2e/processes.sh"
usage="usage: $0 PELKO_BINARY OWNER_HELPER [WORK_DIR]"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
owner_helper=$(program_argument "${2:-}" "$usage") || exit 1
work_folder --fresh "${3:-$PWD/clipboard-freeze}"
# shellcheck source=../tests/e2e/windows.sh
source "$here/../tests/e2e/windows.sh"
require_tools "xvfb x11-utils xdotool trayer" Xvfb trayer xdotool xdpyinfo
cases=${CASES:-silent trickle die targets large}
large_mb=${LARGE_MB:-1024}

private_home "$work/home"
start_x_server 1024x768x24 "$work" || die "Xvfb did not start"
start_tray_host "$work" || die "trayer did not start"
start "$pelko" --show >"$work/pelko.log" 2>&1
pelko_pid=$started
wait_for 20 main_shown || die "the main window did not show"

now_ms() {
    local ns
    ns=$(date +%s%N)
    printf '%s\n' $((ns / 1000000))
}

printf 'x' >"$work/small"
for case in $cases; do
    case $case in
        silent | trickle) arguments=("$case") ;;
        die) head -c 400000 /dev/zero | tr '\0' 'a' >"$work/die-text" && arguments=(die "$work/die-text") ;;
        targets) arguments=(serve "$work/small" --targets 100000) ;;
        large)
            head -c $((large_mb << 20)) /dev/zero | tr '\0' 'a' >"$work/large-text"
            arguments=(serve "$work/large-text" --piece 1048576)
            ;;
        *) die "unknown case $case" ;;
    esac
    start "$owner_helper" "${arguments[@]}" >"$work/$case-owner.out" 2>>"$work/owner.log"
    owner=$started
    wait_for 60 grep -qx owning "$work/$case-owner.out" || die "$case: the owner did not take the clipboard"

    start_ms=$(now_ms)
    timeout 60 "$pelko" --quote >/dev/null 2>"$work/$case.err" &
    quote=$!
    last=$start_ms longest=0
    while kill -0 "$quote" 2>/dev/null; do
        if timeout 30 "$pelko" --show >/dev/null 2>&1; then
            answered=$(now_ms)
            ((answered - last > longest)) && longest=$((answered - last))
            last=$answered
        fi
    done
    wait "$quote"
    ended=$(now_ms)
    ((ended - last > longest)) && longest=$((ended - last))
    printf '%-8s longest without an answer %6d ms; pelko --quote took %6d ms: %s\n' "$case" "$longest" \
        $((ended - start_ms)) "$(head -1 "$work/$case.err")"
    # Whatever the copy shows (a warning, the confirmation) is closed.
    while has_dialog; do
        xdotool windowfocus --sync "$(visible_dialog)" 2>/dev/null
        xdotool key --clearmodifiers Return
        sleep 0.3
    done
    stop "$owner"
    rm -f "$work/large-text"
    kill -0 "$pelko_pid" 2>/dev/null || die "pelko is gone"
done
