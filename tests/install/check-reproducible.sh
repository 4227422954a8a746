#!/bin/bash
# Compares the packages of the two builds that build-deb.sh made from copies of one source in
# two folders: each .deb must be the same, byte for byte. Where one differs, the members whose
# contents or listings differ are shown.
#
#   check-reproducible.sh BUILD_WORK_DIR WORK_DIR
#
# Exit status: 0 the same, 1 different, 77 the packages were not built for want of a tool.

set -u
set -o pipefail

builds=$1
work=$2

if [[ -e $builds/skipped ]]; then
    echo "SKIP: the packages were not built (see the build test)" >&2
    [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

first=$(cd "$builds/one" 2>/dev/null && ls -1 -- *.deb 2>/dev/null)
second=$(cd "$builds/two" 2>/dev/null && ls -1 -- *.deb 2>/dev/null)
if [[ -z $first ]]; then
    echo "FAIL: no packages in $builds/one" >&2
    exit 1
fi
[[ $first == "$second" ]] || fail "the two builds made different packages: '$first' and '$second'"

# Where two packages differ: their file lists, then the files themselves.
explain() {
    local name=$1 side
    for side in one two; do
        dpkg-deb -I "$builds/$side/$name" >"$work/$side.info" 2>&1
        dpkg-deb --fsys-tarfile "$builds/$side/$name" | TZ=UTC tar -tv --full-time >"$work/$side.list"
        mkdir -p "$work/$side"
        dpkg-deb -x "$builds/$side/$name" "$work/$side"
    done
    diff "$work/one.info" "$work/two.info" >&2
    diff "$work/one.list" "$work/two.list" >&2
    diff -rq "$work/one" "$work/two" >&2
    rm -rf "$work/one" "$work/two"
}

while IFS= read -r name; do
    [[ -f $builds/two/$name ]] || continue
    if cmp -s "$builds/one/$name" "$builds/two/$name"; then
        echo "ok: $name is the same in both builds ($(stat -c %s "$builds/one/$name") bytes)"
    else
        fail "$name differs between the builds in $builds/one and $builds/two:"
        explain "$name"
    fi
done <<<"$first"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "both builds gave the same packages"
