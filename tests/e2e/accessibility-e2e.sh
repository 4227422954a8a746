#!/bin/bash
# End-to-end check of what a screen reader finds in the real pelko program.
#
#   accessibility-e2e.sh PELKO_BINARY [WORK_DIR]
#
# Starts Xvfb, a private session bus with the accessibility bus launcher on it and pelko with
# accessibility on and the decoration panel open; then accessibility-tree.py reads the windows
# through the accessibility bus (names, roles, states of the controls, the settings dialog's
# tab list) and drives them by it.
#
# Screenshots are left in WORK_DIR (default: ./accessibility-e2e in the current folder).
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

set -u
set -o pipefail

work=${2:-$PWD/accessibility-e2e}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
pelko=$(program_argument "${1:-}" "usage: $0 PELKO_BINARY [WORK_DIR]") || exit 1
work_folder --fresh "$work"
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"
require_tools "xvfb x11-utils xdotool imagemagick dbus-daemon python3" Xvfb xdotool xdpyinfo import dbus-daemon python3
launcher=/usr/libexec/at-spi-bus-launcher
if [[ ! -x $launcher ]] || ! /usr/bin/python3 -c "import pyatspi" 2>/dev/null; then
    echo "SKIP: the accessibility bus or pyatspi is missing (Debian: at-spi2-core python3-pyatspi)" >&2
    [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
    exit 77
fi

last_words() { shot "failure"; }

private_home "$work/home"
mkdir -p "$home/config/Pelko"
printf '[Window]\nTag=1\n' >"$home/config/Pelko/Pelko.ini"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

start_x_server 1024x768x24 "$work" || die "Xvfb did not start (see $work/xvfb.log)"
start_private_bus "$work" "$work/bus" || die "the private session bus did not start"
# The launcher owns org.a11y.Bus on the private bus and starts the accessibility bus (with its
# own configuration) and the registry on it.
start "$launcher" --launch-immediately >"$work/at-spi.log" 2>&1
wait_for 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null 2>&1 || die "the accessibility bus did not start"

# In Japanese, the language the checks name the controls in (Qt takes LANGUAGE first, and needs
# no Japanese C locale for it).
start env LANGUAGE=ja QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$pelko" >"$work/pelko.log" 2>&1
wait_for 15 main_shown || die "the main window did not appear (see $work/pelko.log)"
shot "main"

/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/accessibility-tree.py" Pelko || fail "the accessibility checks"
shot "settings"
end_checks "see $work"
