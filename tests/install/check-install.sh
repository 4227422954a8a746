#!/bin/bash
# Installs a built Pelko into scratch folders and checks what arrived there.
#
#   check-install.sh BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR
#
# Two installs: to a prefix of its own (cmake --install --prefix), and staged for /usr with
# DESTDIR as a packager does. Then the installed pelko is started twice: the second start
# must end at once, with status 0, and leave the first one running. Last, the uninstall target
# removes an install again.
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

echo "--- cmake --build --target uninstall"
# Installed again into the prefix, beside a file of the user's own, and with a stand-in for
# dpkg-query that says one of the installed files belongs to a Debian package. The uninstall
# target removes the rest of what the install put there, and nothing else.
prefix=$work/prefix
mkdir -p "$prefix/bin" "$work/dpkg-bin"
echo "the user's own" >"$prefix/bin/own-tool"
packaged=$prefix/share/man/man1/pelko-quote.1.gz
cat >"$work/dpkg-bin/dpkg-query" <<STUB
#!/bin/sh
for path; do :; done
if [ "\$path" = "$packaged" ]; then
    echo "pelko: \$path"
    exit 0
fi
echo "dpkg-query: no path found matching pattern \$path" >&2
exit 1
STUB
chmod +x "$work/dpkg-bin/dpkg-query"
uninstall() { PATH=$work/dpkg-bin:$PATH cmake --build "$build" --target uninstall; }
if ! cmake --install "$build" --prefix "$prefix" >"$work/install-again.log" 2>&1; then
    cat "$work/install-again.log" >&2
    echo "FAIL: cmake --install --prefix, again" >&2
    failures=$((failures + 1))
elif ! uninstall >"$work/uninstall.log" 2>&1; then
    cat "$work/uninstall.log" >&2
    echo "FAIL: the uninstall target failed" >&2
    failures=$((failures + 1))
else
    before=$failures
    left=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort | tr '\n' ' ')
    if [[ $left != "bin/own-tool share/man/man1/pelko-quote.1.gz " ]]; then
        echo "FAIL: after uninstalling, the prefix holds '$left', not only the user's file and the package's" >&2
        failures=$((failures + 1))
    fi
    if [[ -d $prefix/share/doc/pelko ]]; then
        echo "FAIL: the uninstall target left the folder share/doc/pelko" >&2
        failures=$((failures + 1))
    fi
    if ! grep -qF "Kept: $packaged (it belongs to the Debian package pelko)" "$work/uninstall.log"; then
        echo "FAIL: the uninstall target did not say why it kept $packaged" >&2
        failures=$((failures + 1))
    fi
    # Once more: everything is gone already, which is no error.
    if ! uninstall >"$work/uninstall-again.log" 2>&1; then
        cat "$work/uninstall-again.log" >&2
        echo "FAIL: a second uninstall failed" >&2
        failures=$((failures + 1))
    fi
    ((failures == before)) && echo "ok: the uninstall target removes what the install put there, and nothing else"
fi
# Without an install from the build folder, there is nothing to remove, and the script says so.
if out=$(cmake -D MANIFEST="$work/no-such-manifest.txt" -P "$source_dir/cmake/uninstall.cmake" 2>&1); then
    echo "FAIL: uninstalling without a manifest succeeded: $out" >&2
    failures=$((failures + 1))
elif [[ $out != *"Nothing to uninstall"* ]]; then
    echo "FAIL: uninstalling without a manifest says '$out'" >&2
    failures=$((failures + 1))
else
    echo "ok: without an install there is nothing to uninstall, and it says so"
fi

if ((failures > 0)); then
    echo "$failures part(s) failed; files in $work" >&2
    exit 1
fi
echo "all install checks passed"
