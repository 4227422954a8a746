#!/bin/bash
# Builds the Debian packages of Pelko twice with dpkg-buildpackage, each time from a copy of
# the source in a folder of its own, so that nothing is written beside the source and the two
# builds differ in their paths and in their files' times as two packagers' builds would.
#
#   build-deb.sh SOURCE_DIR WORK_DIR [BUILD_DIR]
#
# BUILD_DIR, a build folder inside the source that git does not ignore, is left out of the
# copies.
# The packages land in WORK_DIR/one and WORK_DIR/two (dpkg-buildpackage writes them into the
# parent of the folder it builds in); WORK_DIR/skipped marks a build that could not run.
# Exit status: 0 built, 1 failed, 77 a tool or a build dependency is missing (skipped).

set -u
set -o pipefail

source_dir=$(cd "$1" && pwd)
work=$2
leave_out=
if [[ -n ${3:-} && -d $3 ]]; then
    leave_out=$(realpath --relative-to="$source_dir" "$3")
    [[ $leave_out == ..* ]] && leave_out=
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

skip() {
    echo "SKIP: $*" >&2
    [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
    : >"$work/skipped"
    exit 77
}

for tool in dpkg-buildpackage dpkg-checkbuilddeps dh tar; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian: dpkg-dev debhelper)"
done

# The files of the source, without build folders or anything else git ignores. Outside a git
# checkout, everything but folders named build*, obj-* and .git.
copy_source() {
    local target=$1
    mkdir -p "$target"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        # A file deleted but not yet committed is still listed; only those present are copied.
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard --deduplicate |
            while IFS= read -r -d '' file; do
                [[ -n $leave_out && $file == "$leave_out"/* ]] && continue
                [[ -e $file || -L $file ]] && printf '%s\0' "$file"
            done | tar --null --no-recursion -T - -cf -) | tar -xf - -C "$target"
    else
        (cd "$source_dir" && tar --exclude='./build*' --exclude='./obj-*' --exclude=./.git \
            ${leave_out:+--exclude="./$leave_out"} -cf - .) |
            tar -xf - -C "$target"
    fi
}

# Only what the build is given here may reach it: no flags, options or make jobs of the
# caller's, the same locale and file mode for both builds.
clean_env=(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DEB_BUILD_PROFILES
    -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS
    "DEB_BUILD_OPTIONS=parallel=$(nproc)" LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC)
umask 022

# Two folders with names of different lengths.
for name in one two; do
    case $name in
    one) tree=$work/one/pelko ;;
    two) tree=$work/two/pelko-second-build ;;
    esac
    copy_source "$tree"
    # The second copy stands for a checkout made at another time, long before the newest
    # changelog entry: its files' own times must not reach the package.
    [[ $name == two ]] && find "$tree" -exec touch --no-dereference --date=@86400 {} +
    if ! (cd "$tree" && dpkg-checkbuilddeps) >"$work/$name-builddeps.txt" 2>&1; then
        skip "build dependencies of the package are missing: $(cat "$work/$name-builddeps.txt")"
    fi
    started=$(date +%s)
    if ! (cd "$tree" && "${clean_env[@]}" dpkg-buildpackage -us -uc -b) >"$work/$name-build.log" 2>&1; then
        tail -n 60 "$work/$name-build.log" >&2
        echo "FAIL: dpkg-buildpackage -us -uc -b in $tree (log: $work/$name-build.log)" >&2
        exit 1
    fi
    echo "built in $tree in $(($(date +%s) - started)) s: $(cd "$work/$name" && echo *.deb)"
    # The build folder is large and of no further use; the log stays.
    rm -rf "$tree"
done
