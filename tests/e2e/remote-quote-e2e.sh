#!/bin/bash
# End-to-end check of pelko --quote with the real program on a virtual X server with a tray
# host (trayer).
#
#   remote-quote-e2e.sh PELKO_BINARY ICON_WATCHER [WORK_DIR [APP_ID]]
#
# ICON_WATCHER is pelko-icon-watch (iconwatch.cpp), which counts the tray icon's changes.
#
# 1. No copy runs: pelko --quote starts one in the tray (no window shown), which quotes the
#    X clipboard; the command ends with status 0 while the confirmation is still up.
# 2. The copy runs: pelko --quote quotes once (one confirmation, one mark per line), the tray
#    icon flashes once, status 0.
# 3. While that confirmation is open, a further pelko --quote is turned down: status 1, busy.
# 4. An empty clipboard: status 1 and one line on standard error; the copy shows its warning.
# 5. A bad argument: status 2. --show brings the window out of the tray.
# Also without a display: with no copy running, status 1 and why; with one, the command needs
# none of its own and quotes.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${3:-$PWD/remote-quote-e2e}
app_id=${4:-io.github.pelko.Pelko}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
usage="usage: $0 PELKO_BINARY ICON_WATCHER [WORK_DIR [APP_ID]]"
pelko=$(program_argument "${1:-}" "$usage") || exit 1
icon_watcher=$(program_argument "${2:-}" "$usage") || exit 1
work_folder --fresh "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool trayer" Xvfb trayer xdotool xclip xwininfo xprop

private_home "$work/home"
lock=$XDG_RUNTIME_DIR/$app_id.lock

# The copy that pelko --quote starts is not our child: it is ended through the pid in its lock.
copy=
end_copy() {
    [[ -n $copy ]] && kill "$copy" 2>/dev/null
}
trap 'end_copy; cleanup' EXIT

start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_tray_host "$work" || die "trayer did not start (see $work/trayer.log)"

# Every line of the text with ">" in front, lines ending in LF (the clipboard's text has none
# at its end, so the last line is quoted as it is).
expect_quotation() {
    local what=$1 text=$2 line
    local -a lines
    mapfile -t lines <<<"$text"
    for line in "${lines[@]}"; do
        printf '>%s\n' "$line"
    done >"$work/$what-expected"
    xclip -selection clipboard -o >"$work/$what-clipboard" 2>/dev/null
    if cmp -s "$work/$what-expected" "$work/$what-clipboard"; then
        say "ok: $what: the clipboard holds the quotation"
    else
        fail "$what: the clipboard holds '$(cat "$work/$what-clipboard")', expected '$(cat "$work/$what-expected")'"
    fi
}

# Closes the one box that is open with Return.
close_dialog() {
    local what=$1 box
    box=$(visible_dialog) || return 1
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers Return
    wait_for 5 no_dialog || fail "$what: the box did not close on Return"
}

# Runs COMMAND while the watcher counts the changes of the tray icon's picture (ICON) from one
# to the next: a flash is two (to the alternate picture and back). The count is in
# $picture_changes, -1 when the watcher failed.
#   run_watching_icon ICON COMMAND...
picture_changes=0
run_watching_icon() {
    local icon=$1 counts=$work/icon-changes
    shift
    "$icon_watcher" "$icon" >"$counts" 2>>"$work/icon-watch.log" &
    local watcher=$!
    # Its first picture must be the one before the command.
    wait_for 10 grep -qx ready "$counts" || fail "the icon watcher did not start (see $work/icon-watch.log)"
    "$@"
    local status=$?
    # The flash is over before the answer comes; a little longer shows the picture restored.
    sleep 0.4
    kill -TERM "$watcher" 2>/dev/null
    wait "$watcher" && picture_changes=$(tail -n 1 "$counts") || picture_changes=-1
    return $status
}

run_quote() {
    local what=$1
    timeout 40 "$pelko" --quote >"$work/$what.out" 2>"$work/$what.err"
}

# --- 0. no copy runs and no display to start one on ----------------------------------------------
env -u DISPLAY timeout 20 "$pelko" --quote >/dev/null 2>"$work/no-display.err"
status=$?
((status == 1)) || fail "no display: status $status, 1 expected"
if (($(grep -c . "$work/no-display.err") == 1)) && grep -q display "$work/no-display.err"; then
    say "ok: no display: status 1, '$(cat "$work/no-display.err")'"
else
    fail "no display: standard error says '$(cat "$work/no-display.err")'"
fi
[[ -e $lock ]] && kill -0 "$(head -1 "$lock" 2>/dev/null)" 2>/dev/null && fail "no display: a copy was started"

# --- 1. no copy runs ---------------------------------------------------------------------------
text1=$'初めの引用\n二行目'
set_clipboard "$text1"
run_quote "start"
status=$?
copy=$(head -1 "$lock" 2>/dev/null)
((status == 0)) || fail "start: pelko --quote ended with status $status: $(cat "$work/start.err")"
if [[ -z $copy ]] || ! kill -0 "$copy" 2>/dev/null; then
    die "start: no copy of pelko runs after pelko --quote"
fi
say "ok: start: pelko --quote started a copy (pid $copy) and ended with status 0"
wait_for 10 one_dialog || fail "start: no confirmation appeared"
expect_quotation "start" "$text1"
wait_for 10 tray_icon >/dev/null || fail "start: the copy is not in the tray"
main_shown && fail "start: the main window is shown; the copy should start in the tray"
close_dialog "start"
[[ -s $work/start.err ]] && fail "start: pelko --quote wrote to standard error: $(cat "$work/start.err")"

# --- 2. the copy runs ------------------------------------------------------------------------------
tray=$(tray_icon)
text2=$'二度目の引用\n　全角スペース\n'
set_clipboard "$text2"
before=$(date +%s%N)
run_watching_icon "$tray" run_quote "running"
status=$?
elapsed_ms=$((($(date +%s%N) - before) / 1000000))
((status == 0)) || fail "running: pelko --quote ended with status $status: $(cat "$work/running.err")"
say "ok: running: status 0 after ${elapsed_ms} ms"
((picture_changes == 2)) || fail "running: the tray icon changed its picture $picture_changes times, 2 expected (one flash)"
((picture_changes == 2)) && say "ok: running: the tray icon flashed once"
wait_for 10 one_dialog || fail "running: no confirmation appeared"
sleep 0.5
one_dialog || fail "running: $(dialog_count) boxes are open, one confirmation expected"
expect_quotation "running" "$text2"
[[ $(head -1 "$lock") == "$copy" ]] || fail "running: another copy took the lock"

# --- 3. busy while the confirmation is open --------------------------------------------------------
run_quote "busy"
status=$?
((status == 1)) || fail "busy: pelko --quote ended with status $status, 1 expected"
if grep -q busy "$work/busy.err"; then
    say "ok: busy: status 1, '$(cat "$work/busy.err")'"
else
    fail "busy: standard error says '$(cat "$work/busy.err")'"
fi
expect_quotation "busy-unchanged" "$text2"
close_dialog "running"

# --- 4. an empty clipboard ---------------------------------------------------------------------------
set_clipboard ""
run_quote "empty"
status=$?
((status == 1)) || fail "empty: pelko --quote ended with status $status, 1 expected"
error_lines=$(grep -c . "$work/empty.err")
if ((error_lines == 1)) && grep -q 'clipboard' "$work/empty.err"; then
    say "ok: empty: status 1, '$(cat "$work/empty.err")'"
else
    fail "empty: standard error holds $error_lines lines: '$(cat "$work/empty.err")'"
fi
wait_for 10 one_dialog || fail "empty: the running copy showed no warning"
close_dialog "empty"

# --- 5. a bad argument, --show, no display of its own ------------------------------------------------
set_clipboard "画面なしで"
env -u DISPLAY timeout 40 "$pelko" --quote >/dev/null 2>"$work/headless.err"
status=$?
if ((status == 0)); then
    say "ok: headless: a command without a display had the running copy quote"
else
    fail "headless: status $status: $(cat "$work/headless.err")"
fi
wait_for 10 one_dialog && close_dialog "headless"
expect_quotation "headless" "画面なしで"

timeout 10 "$pelko" --quote --frobnicate >/dev/null 2>"$work/bad.err"
status=$?
((status == 2)) || fail "bad argument: status $status, 2 expected"
grep -q frobnicate "$work/bad.err" || fail "bad argument: standard error does not name it: $(cat "$work/bad.err")"
main_shown && fail "show: the window is shown before --show"
timeout 10 "$pelko" --show >"$work/show.out" 2>&1
status=$?
((status == 0)) || fail "show: status $status"
if wait_for 10 main_shown; then
    say "ok: show: the window came out of the tray"
else
    fail "show: the window did not come out of the tray"
fi

end_checks "files in $work"
