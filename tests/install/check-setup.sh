#!/bin/bash
# Runs scripts/setup against stand-ins for dpkg-query, apt-get and id on PATH, and checks
# which packages it would install: the Qt 6 frontend of fcitx5 exactly when fcitx5 is
# installed and the frontend is not, in both modes.
#
#   check-setup.sh SOURCE_DIR WORK_DIR
#
# Exit status: 0 passed, 1 failed.

set -u
set -o pipefail

source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
work=$(cd "$work" && pwd)
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# dpkg-query -W -f='${db:Status-Status}' NAME: the status written in $work/status as
# "NAME STATUS" lines; a package not listed there is installed.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for name; do :; done
status=$(awk -v name="$name" '$1 == name { print $2 }' "$PELKO_STUB_DIR/status")
if [ -z "$status" ]; then
    printf installed
elif [ "$status" = absent ]; then
    echo "dpkg-query: no packages found matching $name" >&2
    exit 1
else
    printf '%s' "$status"
fi
STUB
# apt-get: records its arguments, installs nothing.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$PELKO_STUB_DIR/apt-get.log"
STUB
# id -u: root, so that no sudo is asked for.
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
chmod +x "$work/bin/"*

# The packages scripts/setup would install: the names after "install" in apt-get's log.
installed_by_setup() {
    [[ -f $work/apt-get.log ]] || return 0
    grep -E '(^| )install ' "$work/apt-get.log" | sed 's/.* --no-install-recommends //' | tr ' ' '\n' | grep . | sort
}

# name | arguments of scripts/setup | package statuses | packages it must install
cases=(
    "fcitx5 without its frontend|--run|fcitx5 installed,fcitx5-frontend-qt6 absent|fcitx5-frontend-qt6"
    "fcitx5 without its frontend, full setup||fcitx5 installed,fcitx5-frontend-qt6 absent|fcitx5-frontend-qt6"
    "fcitx5 with its frontend|--run|fcitx5 installed|"
    "no fcitx5|--run|fcitx5 absent,fcitx5-frontend-qt6 absent|"
    "fcitx5 removed, its configuration kept|--run|fcitx5 config-files,fcitx5-frontend-qt6 absent|"
    "fcitx5 without its frontend, and a missing font|--run|fcitx5 installed,fcitx5-frontend-qt6 absent,fonts-ipafont-gothic absent|fcitx5-frontend-qt6 fonts-ipafont-gothic"
    "the tests' tools, lintian missing||fcitx5 absent,fcitx5-frontend-qt6 absent,lintian absent|lintian"
    "the tests' tools are not for --run|--run|fcitx5 absent,fcitx5-frontend-qt6 absent,lintian absent|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name args statuses expected <<<"$entry"
    tr ',' '\n' <<<"$statuses" >"$work/status"
    rm -f "$work/apt-get.log"
    # shellcheck disable=SC2086  # the arguments are one word or none
    if ! PELKO_STUB_DIR=$work PATH=$work/bin:$PATH sh "$source_dir/scripts/setup" $args \
        >"$work/setup.log" 2>&1; then
        fail "$name: scripts/setup $args failed: $(cat "$work/setup.log")"
        continue
    fi
    actual=$(installed_by_setup | tr '\n' ' ')
    wanted=$(tr ' ' '\n' <<<"$expected" | grep . | sort | tr '\n' ' ')
    if [[ $actual == "$wanted" ]]; then
        printf 'ok: %s: installs %s\n' "$name" "${wanted:-nothing}"
    else
        fail "$name: scripts/setup $args installs '${actual}', expected '${wanted}'"
    fi
done

if ((failures > 0)); then
    echo "$failures case(s) failed; files in $work" >&2
    exit 1
fi
echo "all setup cases passed"
