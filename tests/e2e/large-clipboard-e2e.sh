#!/bin/bash
# End-to-end check of a large clipboard through the real pelko program on a virtual X server.
#
#   large-clipboard-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Puts a text of PELKO_E2E_MEGABYTES megabytes (default 50) on the X clipboard with xclip,
# clicks pelko's main button with xdotool, waits for the confirmation and reads the clipboard
# back with xclip. Both transfers are far larger than one X request, so they go in INCR
# pieces. The result is compared byte for byte with a quotation computed here with sed and tr.
#
# The script reports the time from the click to the confirmation (reading the clipboard,
# quoting, taking the clipboard over), the time from the click until the quotation was read
# back, and pelko's peak memory (VmHWM). The figures are also left in WORK_DIR/figures.txt
# (default WORK_DIR: ./large-clipboard-e2e in the current folder).
#
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).
# PELKO_E2E_BREAK=1 compares against a deliberately wrong quotation, to see the test fail.

# Functions here are called indirectly (wait_for, trap).
# shellcheck disable=SC2317

set -u
set -o pipefail

work=${2:-$PWD/large-clipboard-e2e}
megabytes=${PELKO_E2E_MEGABYTES:-50}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
if [[ ! $megabytes =~ ^[1-9][0-9]*$ ]]; then
    echo "PELKO_E2E_MEGABYTES must be a whole number of megabytes, not '$megabytes'" >&2
    exit 1
fi
work_folder "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool" Xvfb xdotool xclip xprop xdpyinfo awk sed tr cmp od

now_ms() {
    local ns
    ns=$(date +%s%N)
    printf '%s\n' $((ns / 1000000))
}

# A field of /proc/PID/status in kilobytes ("VmHWM", "VmRSS").
memory_kb() {
    awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null
}

# --- the expected quotation, computed without pelko's code -----------------------------------
# Lines end at CR LF, at a lone CR or at an LF; the text is read as if one more line end
# followed it, so a line break at the very end leaves an empty last line, which is quoted too.
# Every line gets the mark ">" and ends with LF. sed cuts lines at LF only: first CR LF becomes
# LF, then every CR left is a line end of its own. An "E" after the text keeps a CR at its very
# end from passing for the first half of a CR LF; it goes again before the last line end is
# added.
quote_expectation() {
    { cat "$1" && printf 'E'; } | LC_ALL=C sed 's/\r$//' | LC_ALL=C tr '\r' '\n' | head -c -1 |
        { cat && printf '\n'; } | LC_ALL=C sed 's/^/>/'
}

# The checks below rely on the comparison: make sure it can tell texts apart.
self_check() {
    printf '%b' "$1" >"$work/self-in"
    quote_expectation "$work/self-in" >"$work/self-out"
    printf '%b' "$2" >"$work/self-expected"
    cmp -s "$work/self-out" "$work/self-expected"
}
if ! self_check 'x\r\ny\rz\n\r\r\nlast' '>x\n>y\n>z\n>\n>\n>last\n' ||
    ! self_check 'a\r' '>a\n>\n' || ! self_check 'a\r\n' '>a\n>\n' || ! self_check 'a\n' '>a\n>\n' ||
    ! self_check 'a\r\r' '>a\n>\n>\n' || self_check 'a\r\n' '>a\n>\n>\n'; then
    say "FAIL: the script's own comparison or expectation is broken" >&2
    exit 1
fi
rm -f "$work"/self-*

# --- the text ---------------------------------------------------------------------------------
# Japanese and other characters of every UTF-8 length, characters outside Shift_JIS, markup,
# tabs, full-width spaces at line starts, empty lines, every kind of line end, and one line
# of a megabyte in the middle; it ends with a lone CR.
text=$work/clipboard-in
LC_ALL=C awk -v total=$((megabytes * 1048576)) '
BEGIN {
    srand(20240607)
    n = split("引用|テスト|です。|abc|xyz|0123456789|<b>&amp;</b>|\t|　|😀|𠮷野家|é|①|~| ", words, "|")
    ends[1] = "\n"; ends[2] = "\r\n"; ends[3] = "\r"; ends[4] = "\n\n"; ends[5] = "\r\n\r\n"
    size = 0
    long_done = 0
    while (size < total) {
        line = ""
        if (rand() < 0.05)
            line = "　 "
        count = int(rand() * 16)
        for (i = 0; i < count; i++)
            line = line words[1 + int(rand() * n)]
        if (!long_done && size > total / 2) {
            # Doubled, not appended to a piece at a time, which copies the line over and over.
            long = "0123456789abcdef"
            while (length(long) < 1048576)
                long = long long
            line = line long
            long_done = 1
        }
        r = rand()
        end = r < 0.80 ? ends[1] : r < 0.90 ? ends[2] : r < 0.95 ? ends[3] : r < 0.98 ? ends[4] : ends[5]
        printf "%s%s", line, end
        size += length(line) + length(end)
    }
    # A lone CR at the very end, which must not pass for half a CR LF.
    printf "最後の行\r"
}' >"$text" || die "could not make the text"
bytes=$(stat -c %s "$text")
quote_expectation "$text" >"$work/expected" || die "could not compute the expectation"
if [[ ${PELKO_E2E_BREAK:-0} == 1 ]]; then
    printf 'deliberately wrong\n' >>"$work/expected"
fi
say "text: $bytes bytes, $(tr -dc '\n' <"$text" | wc -c) LF; expected quotation: $(stat -c %s "$work/expected") bytes"

# --- a private, empty home ----------------------------------------------------------------------
private_home "$work/pelko-e2e-home"

# --- X server -------------------------------------------------------------------------------------
start_x_server 1280x1024x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
# A selection larger than the largest request has to go in INCR pieces.
largest_request=$(xdpyinfo | awk '/maximum request size/ { print $4 }')
say "display $DISPLAY, largest request $largest_request bytes"
if [[ -z $largest_request ]] || ((bytes <= largest_request)); then
    die "the text is not larger than one X request, so no INCR transfer would be made"
fi

# --- pelko ----------------------------------------------------------------------------------------
start "$pelko" >"$work/pelko.log" 2>&1
app=$started
wait_for 15 xdotool search --onlyvisible --name '^Pelko$' >/dev/null ||
    die "the main window did not appear (see $work/pelko.log)"
main=$(xdotool search --onlyvisible --name '^Pelko$' | head -1)
baseline_kb=$(memory_kb "$app" VmHWM)

# xclip serves the text until pelko takes the clipboard over.
serve_clipboard "$text" 30

# A message box that appeared after the click; prints its id.
confirmation() {
    local id
    for id in $(xdotool search --onlyvisible --class pelko 2>/dev/null); do
        [[ $id == "$main" ]] && continue
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}

# cmdDO: 240, 1960 twips with the decoration panel closed, 2295 x 375 twips; the window is
# 2760 twips wide, which gives the twips per pixel whatever the DPI.
eval "$(xdotool getwindowgeometry --shell "$main")"
# shellcheck disable=SC2153 # X, Y and WIDTH are set by getwindowgeometry --shell
click_x=$((X + ((240 + 2295 / 2) * WIDTH + 1380) / 2760))
click_y=$((Y + ((1960 + 375 / 2) * WIDTH + 1380) / 2760))
xdotool mousemove --sync "$click_x" "$click_y"
clicked=$(now_ms)
xdotool click 1
wait_for 120 confirmation >/dev/null || die "no confirmation appeared (see $work/pelko.log)"
confirmed=$(now_ms)
box=$(confirmation)
# What pelko holds while it serves the quotation, before anyone pastes.
serving_kb=$(memory_kb "$app" VmRSS)

# The confirmation waits for the user while pelko serves the clipboard.
xclip -selection clipboard -o >"$work/clipboard-out" 2>>"$work/xclip.log" ||
    die "the quotation could not be read from the clipboard"
read_back=$(now_ms)
peak_kb=$(memory_kb "$app" VmHWM)

xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
wait_for 10 is_gone "$box" ||
    die "the confirmation did not close on Return"
if ! kill -0 "$app" 2>/dev/null; then
    die "pelko ended (see $work/pelko.log)"
fi

{
    say "text: $megabytes MB ($bytes bytes) through the X clipboard"
    say "click to confirmation: $((confirmed - clicked)) ms (reading the clipboard, quoting, taking it over)"
    say "click to quotation read back: $((read_back - clicked)) ms ($(stat -c %s "$work/clipboard-out") bytes)"
    say "pelko peak memory (VmHWM): $((peak_kb / 1024)) MB (after start-up: $((baseline_kb / 1024)) MB)"
    say "pelko memory while serving the quotation (VmRSS): $((serving_kb / 1024)) MB," \
        "$(((serving_kb - baseline_kb) / 1024)) MB above start-up"
} | tee "$work/figures.txt"

if ! cmp -s "$work/expected" "$work/clipboard-out"; then
    say "FAIL: the clipboard differs from the expected quotation" >&2
    difference=$(cmp "$work/expected" "$work/clipboard-out" 2>&1)
    say "$difference" >&2
    # "... differ: byte N, line M" (an "EOF on ..." names no differing byte)
    at=$(awk '/differ: byte/ { sub(",", "", $5); print $5 }' <<<"$difference")
    if [[ -n $at ]]; then
        say "--- expected from byte $at" >&2
        tail -c +"$at" "$work/expected" | head -c 160 | od -An -c >&2
        say "--- clipboard from byte $at" >&2
        tail -c +"$at" "$work/clipboard-out" | head -c 160 | od -An -c >&2
    fi
    exit 1
fi
say "ok: the quotation on the clipboard is the expected one, byte for byte"
rm -f "$text" "$work/expected" "$work/clipboard-out"
exit 0
