#!/bin/bash
# Installs a built Pelko into scratch folders and checks what arrived there.
#
#   check-install.sh BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR
#
# Two installs: to a prefix of its own (cmake --install --prefix), and staged for /usr with
# DESTDIR as a packager does. Then the installed pelko is started twice: the second start
# must end at once, with status 0, and leave the first one running.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

set -u
set -o pipefail

build=$1
work=$2
app_id=$3
version=$4
source_dir=$5
here=$(cd "$(dirname "$0")" && pwd)

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian: desktop-file-utils appstream)" >&2
        # The project's test command installs every tool, so there a missing one is a failure.
        [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0

echo "--- cmake --install --prefix $work/prefix"
if cmake --install "$build" --prefix "$work/prefix" >"$work/install-prefix.log" 2>&1; then
    bash "$here/check-tree.sh" "" "$work/prefix" "$app_id" "$version" "$source_dir" || failures=$((failures + 1))
else
    cat "$work/install-prefix.log" >&2
    echo "FAIL: cmake --install --prefix" >&2
    failures=$((failures + 1))
fi

echo "--- DESTDIR=$work/stage cmake --install --prefix /usr"
if DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install-stage.log" 2>&1; then
    bash "$here/check-tree.sh" "$work/stage" /usr "$app_id" "$version" "$source_dir" || failures=$((failures + 1))
else
    cat "$work/install-stage.log" >&2
    echo "FAIL: DESTDIR install" >&2
    failures=$((failures + 1))
fi

echo "--- the installed pelko, started twice"
pelko=$work/prefix/bin/pelko
if [[ -x $pelko ]]; then
    home=$work/home
    mkdir -p "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
    export QT_QPA_PLATFORM=offscreen
    "$pelko" >"$work/pelko-first.log" 2>&1 &
    first=$!
    tries=50
    while ((tries-- > 0)) && [[ ! -S $XDG_RUNTIME_DIR/$app_id.socket ]]; do
        sleep 0.1
    done
    if [[ ! -S $XDG_RUNTIME_DIR/$app_id.socket ]]; then
        echo "FAIL: the installed pelko did not start listening (see $work/pelko-first.log)" >&2
        failures=$((failures + 1))
    else
        timeout 10 "$pelko" >"$work/pelko-second.log" 2>&1
        status=$?
        if ((status != 0)); then
            echo "FAIL: the second pelko ended with status $status (see $work/pelko-second.log)" >&2
            failures=$((failures + 1))
        elif ! kill -0 "$first" 2>/dev/null; then
            echo "FAIL: the first pelko ended when the second one started" >&2
            failures=$((failures + 1))
        else
            echo "ok: the second start ended with status 0, the first one runs on"
        fi
    fi
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null
fi

if ((failures > 0)); then
    echo "$failures part(s) failed; files in $work" >&2
    exit 1
fi
echo "all install checks passed"
