#!/bin/bash
# Runs a test program in a headless sway session, its windows on XWayland.
#
#   sway-clipboard-test.sh TEST_BINARY [WORK_DIR]
#
# Exit status: the test program's; 77 when a needed tool is missing (the test is skipped).

set -u
set -o pipefail

work=${2:-$PWD/sway-clipboard-test}
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
# shellcheck source=processes.sh
source "$here/processes.sh"
binary=$(program_argument "${1:-}" "usage: $0 TEST_BINARY [WORK_DIR]") || exit 1
require_tools "sway xwayland dbus" sway Xwayland swaybar dbus-daemon setpriv

mkdir -p "$work"
work=$(realpath "$work")

# shellcheck source=swaysession.sh
source "$here/swaysession.sh"
rerun_as_unprivileged "$work" "$here/sway-clipboard-test.sh" "$binary" "$here/processes.sh" \
    "$here/swaysession.sh" -- "@BIN@/$(basename "$binary")" @WORK@

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
start_sway_session "$work" || die "the sway session did not start"
"$binary"
status=$?
quit_sway_session
exit "$status"
