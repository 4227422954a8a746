#!/bin/bash
# Checks that each library under src/ includes only its own headers and those of the
# libraries below it (a library may always include its own), so the dependency drawing has no loop and no arrow pointing up:
#   core (quoting, colors, settings) <- widgets, platform <- commands, pickers,
#   settingsdialog <- mainwindow <- app;  core <- cli.
set -u
src=${1:?usage: check-includes.sh SOURCE_DIR/src}

core="quoting colors settings"
declare -A allowed=(
    [quoting]="$core"
    [colors]="$core"
    [settings]="$core"
    [cli]="$core cli version.h"
    [widgets]="$core widgets"
    [platform]="$core platform *-client-protocol.h"
    [commands]="$core platform commands"
    [pickers]="$core platform widgets pickers"
    [settingsdialog]="$core platform widgets pickers settingsdialog"
    [mainwindow]="$core platform widgets commands pickers mainwindow version.h"
    [app]="$core platform widgets commands pickers settingsdialog mainwindow version.h"
)

status=0
rooms=0
for dir in "$src"/*/; do
    room=$(basename "$dir")
    rooms=$((rooms + 1))
    if [[ -z ${allowed[$room]+set} ]]; then
        echo "FAIL: src/$room/ is not a known library; add it to $0" >&2
        status=1
        continue
    fi
    while IFS=: read -r file line include; do
        target=${include#*\"}
        target=${target%\"*}
        top=${target%%/*}
        ok=0
        # Read into an array: the lists hold patterns that must not expand to file names.
        read -ra may_use <<<"$room ${allowed[$room]}"
        for room_ok in "${may_use[@]}"; do
            # shellcheck disable=SC2053 # a pattern names the generated Wayland headers
            [[ $top == $room_ok ]] && ok=1
        done
        if [[ $ok -eq 0 ]]; then
            echo "FAIL: ${file#"$src"/}:$line includes \"$target\", outside what src/$room/ may use" >&2
            status=1
        fi
    done < <(grep -rnE '^#include "' "$dir" --include='*.h' --include='*.cpp' --include='*.in')
done

[[ $rooms -ge ${#allowed[@]} ]] || { echo "FAIL: found $rooms libraries, expected ${#allowed[@]}" >&2; status=1; }
[[ $status -eq 0 ]] && echo "includes of $rooms libraries follow the layering"
exit $status
