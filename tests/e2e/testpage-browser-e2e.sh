#!/bin/bash
# End-to-end check of the test page in a real browser.
#
#   testpage-browser-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Starts Xvfb and pelko with an xdg-open that only notes the file it is given, puts a text
# holding a script, an image with an error handler, a red font and bold text on the X
# clipboard and clicks "テスト表示". The page the program wrote is then loaded in headless
# Chromium: the markup must be rendered (the DOM holds the elements, a screenshot shows red
# text) and neither script may have run. The same page without its head's policy is loaded
# too, to show that the probe does see a script that runs.
#
# Files are left in WORK_DIR (default: ./testpage-browser-e2e in the current folder).
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

# Functions here are called indirectly (wait_for, trap), and sh -c scripts take "$1" literally.
# shellcheck disable=SC2317,SC2016

set -u
set -o pipefail

work=${2:-$PWD/testpage-browser-e2e}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
work_folder "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xclip xdotool imagemagick chromium" Xvfb xdotool xclip import convert chromium

last_words() { shot "failure"; }

private_home "$work/pelko-e2e-home"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
# The decoration panel open, as the test button sits below it.
mkdir -p "$home/config/Pelko"
printf '[Window]\nTag=1\n' >"$home/config/Pelko/Pelko.ini"
rm -f "$work"/[0-9][0-9]-*.png

# --- the opener: notes what it was given and opens nothing -------------------------------------
bin=$work/bin
rm -rf "$bin"
mkdir -p "$bin"
calls=$work/opener-calls
: >"$calls"
cat >"$bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >>'$calls'
exit 0
OPENER
chmod 755 "$bin/xdg-open"

# --- X server and pelko --------------------------------------------------------------------------
start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
say "display $DISPLAY"
start env PATH="$bin" "$pelko" >"$work/pelko.log" 2>&1
app=$started
wait_for 15 xdotool search --onlyvisible --name '^Pelko$' >/dev/null ||
    die "the main window did not appear (see $work/pelko.log)"
main=$(xdotool search --onlyvisible --name '^Pelko$' | head -1)

set_clipboard "<script>document.title='script ran'</script><img src=\"missing.png\" onerror=\"document.body.setAttribute('data-handler','ran')\"><font color=\"#ff0000\" size=\"7\">赤い字</font><b>太字</b>"

# cmdTest: 720, 6480 twips, 1335 x 255.
click_twips "$main" $((720 + 1335 / 2)) $((6480 + 255 / 2))
wait_for 10 test -s "$calls" || die "the page was not handed to the opener"
page=$(head -n 1 "$calls")
page=${page#file://}
[[ $page == "$XDG_CACHE_HOME/Pelko/pelkotest.html" ]] || fail "the opener got $page"
[[ -f $page ]] || die "no page at $page"
no_dialog || fail "a message box appeared on writing the page"
stop "$app"

# --- the page in the browser ---------------------------------------------------------------------
browser_flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync)
# Chromium refuses to run as root with its sandbox.
[[ $(id -u) -eq 0 ]] && browser_flags+=(--no-sandbox)

# Runs Chromium on a file with a profile of its own; the remaining arguments are its own.
browse() {
    local file=$1 profile
    shift
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 60 chromium "${browser_flags[@]}" --user-data-dir="$profile" "$@" "file://$file" \
        2>>"$work/chromium.log"
    local status=$?
    rm -rf "$profile"
    return $status
}

browse "$page" --dump-dom >"$work/page-dom.html" || die "chromium did not load the page (see $work/chromium.log)"
grep -q '<title>Pelko</title>' "$work/page-dom.html" || fail "the copied script ran: the title changed"
grep -q 'data-handler="ran"' "$work/page-dom.html" && fail "the copied error handler ran"
grep -q '<font color="#ff0000" size="7">赤い字</font>' "$work/page-dom.html" || fail "the font markup is not rendered"
grep -q '<b>太字</b>' "$work/page-dom.html" || fail "the bold markup is not rendered"
grep -q '&lt;script' "$work/page-dom.html" && fail "the markup was shown as text"

browse "$page" --window-size=600,300 --screenshot="$work/page.png" >/dev/null ||
    die "chromium took no screenshot (see $work/chromium.log)"
red=$(convert "$work/page.png" -fx '(r>0.7 && g<0.3 && b<0.3) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
say "red pixels in the screenshot: $red"
((red > 50)) || fail "the screenshot shows no red text (see $work/page.png)"

# Without the policy the same page runs both: the probe above can see a script that runs.
sed 's/<meta http-equiv="Content-Security-Policy"[^>]*>//' "$page" >"$work/without-policy.html"
cmp -s "$page" "$work/without-policy.html" && fail "the page has no policy in its head"
browse "$work/without-policy.html" --dump-dom >"$work/without-policy-dom.html"
grep -q "<title>script ran</title>" "$work/without-policy-dom.html" ||
    fail "without the policy the script did not run either: the probe sees nothing"
grep -q 'data-handler="ran"' "$work/without-policy-dom.html" ||
    fail "without the policy the error handler did not run either: the probe sees nothing"

end_checks "files in $work" "files in $work"
