#!/bin/bash
# Builds the Debian package of a built Pelko with CPack and checks it: the control fields and
# relations (dpkg-deb -I), the file list with owners and modes (dpkg-deb -c), every file
# unpacked into a scratch root (dpkg -x), the hardening of the programs, and lintian, which
# must find no error and no warning. When apt knows the Debian archive, it also checks that
# apt could install the package with everything it depends on.
#
#   check-deb.sh CPACK BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR hardened|unhardened
#
# "unhardened" is a build without the hardening flags (a sanitizer or a debug build): its
# programs are not checked for them.
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing (the test is skipped).

set -u
set -o pipefail

cpack=$1
build=$2
work=$3
app_id=$4
version=$5
source_dir=$6
hardening=${7:-}
if [[ $hardening != hardened && $hardening != unhardened ]]; then
    echo "usage: check-deb.sh CPACK BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR hardened|unhardened" >&2
    exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)

for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate appstreamcli lintian readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian: dpkg-dev desktop-file-utils appstream lintian binutils)" >&2
        [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# The package is written to the scratch folder, with CPack's own work files.
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/pelko_${version}-1_$arch.deb
if [[ ! -f $deb ]]; then
    ls -l "$work/out" >&2
    echo "FAIL: no $(basename "$deb")" >&2
    exit 1
fi
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# --- control fields and dependencies ------------------------------------------------------------
dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == pelko ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version-1" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ $(field Description) == "quote the text on the clipboard"* ]] || fail "Description: $(field Description)"
# The description as the control file holds it, each line after the first indented by one.
while IFS= read -r line; do
    ((${#line} <= 80)) || fail "a description line is ${#line} characters wide: '$line'"
done < <(field Description | sed 1d)

depends=$(field Depends)
recommends=$(field Recommends)
# Whether a list of relations names the package (with or without a version).
names() { [[ ",$1," =~ [,\ \|]"$2"[\ ,\(] ]]; }
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6 libstdc++6; do
    names "$depends" "$lib" || fail "Depends does not name $lib: $depends"
done
# Qt's own version must be at least the one Pelko is built for.
[[ $depends =~ libqt6core6\ \(\>=\ 6\.[4-9] ]] || fail "Depends asks for no libqt6core6 >= 6.4: $depends"
names "$recommends" fonts-ipafont-gothic || fail "Recommends does not name fonts-ipafont-gothic: $recommends"
names "$recommends" xdg-utils || fail "Recommends does not name xdg-utils, the opener of pages: $recommends"
names "$depends" fonts-ipafont-gothic && fail "the font is a recommendation, not a dependency"
[[ $depends == *-dev* ]] && fail "Depends names a development package: $depends"
# Japanese input: Qt 6 reaches ibus through libqt6gui6, fcitx5 through its frontend. One
# relation names both, so that apt brings the frontend to a fcitx5 user and leaves an ibus
# user alone; neither input method is forced on anybody.
[[ ",$recommends," == *", fcitx5-frontend-qt6 | ibus,"* ]] ||
    fail "Recommends has no 'fcitx5-frontend-qt6 | ibus': $recommends"
for relation in Depends Pre-Depends; do
    [[ $(field "$relation") == *fcitx* || $(field "$relation") == *ibus* ]] &&
        fail "$relation names an input method: $(field "$relation")"
done
echo "Depends: $depends"
echo "Recommends: $recommends"
echo "Suggests: $(field Suggests)"

# --- the file list: owners, modes, and only /usr ---------------------------------------------------
dpkg-deb -c "$deb" >"$work/contents.txt" || fail "dpkg-deb -c"
while read -r mode owner _ _ _ path _; do
    [[ $owner == root/root ]] || fail "$path belongs to $owner"
    [[ $path == ./usr/* || $path == ./ ]] || fail "$path is outside /usr"
    case $mode in
    d*) [[ $mode == drwxr-xr-x ]] || fail "$path: directory mode $mode" ;;
    -*)
        if [[ $path == ./usr/bin/* ]]; then
            [[ $mode == -rwxr-xr-x ]] || fail "$path: mode $mode"
        else
            [[ $mode == -rw-r--r-- ]] || fail "$path: mode $mode"
        fi
        ;;
    *) fail "$path: unexpected entry $mode" ;;
    esac
done <"$work/contents.txt"

# --- every file, unpacked ----------------------------------------------------------------------------
dpkg -x "$deb" "$work/root" || fail "dpkg -x"
bash "$here/check-tree.sh" "$work/root" /usr "$app_id" "$version" "$source_dir" package || failures=$((failures + 1))

# --- hardening: what dpkg-buildflags gives Debian's packages --------------------------------------
for program in pelko pelko-quote; do
    binary=$work/root/usr/bin/$program
    [[ $hardening == hardened && -f $binary ]] || continue
    # Read whole first: grep -q would end the pipe early, and pipefail count that as a failure.
    headers=$(readelf -lW "$binary")
    dynamic=$(readelf -dW "$binary")
    symbols=$(readelf -W --dyn-syms "$binary")
    grep -q GNU_RELRO <<<"$headers" || fail "$program has no read-only relocations (-z relro)"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$program binds lazily (no -z now)"
    grep -q ' __stack_chk_fail@' <<<"$symbols" ||
        fail "$program has no stack protector (-fstack-protector-strong)"
done
# pelko-quote makes no call whose buffer size is known only at run time, so only the window
# program shows the checked functions of _FORTIFY_SOURCE.
if [[ $hardening == hardened && -f $work/root/usr/bin/pelko ]]; then
    symbols=$(readelf -W --dyn-syms "$work/root/usr/bin/pelko")
    grep -Eq ' __[a-z]+_chk@' <<<"$symbols" || fail "pelko calls no checked function (-D_FORTIFY_SOURCE=2)"
fi

[[ $hardening == hardened ]] || echo "note: an unhardened build; its programs are not checked for the hardening flags"

# --- lintian ---------------------------------------------------------------------------------------
# At its default profile, as a packager runs it; an error or a warning fails. Lintian warns
# on standard error when run as root, which is left out.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" \
    2>"$work/lintian-stderr.txt"
status=$?
if ((status == 1)); then
    fail "lintian did not run: $(cat "$work/lintian-stderr.txt")"
elif ((status != 0)) || grep -q '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian: $(grep '^[EW]: ' "$work/lintian.txt")"
elif [[ $hardening == hardened ]] && grep -Eq '^I: .* hardening-no-(relro|bindnow|pie)' "$work/lintian.txt"; then
    fail "lintian: $(grep -E '^I: .* hardening-' "$work/lintian.txt")"
else
    echo "ok: lintian finds no error and no warning ($(grep -c '^I: ' "$work/lintian.txt") notes)"
fi

# --- installable with apt ------------------------------------------------------------------------------
# Needs the archive's package lists (apt-get update); without them apt cannot judge. An empty
# package status stands for a fresh machine: this one has the Qt libraries already, and apt
# would not show that the archive can supply them.
if command -v apt-get >/dev/null 2>&1 && apt-cache show libqt6widgets6 >/dev/null 2>&1; then
    : >"$work/empty-status"
    if apt-get install --simulate --no-install-recommends -o Dir::State::status="$work/empty-status" \
        "$deb" >"$work/apt.txt" 2>&1 && grep -q '^Inst pelko ' "$work/apt.txt" &&
        grep -q '^Inst libqt6widgets6 ' "$work/apt.txt"; then
        echo "ok: on a machine with nothing installed, apt would install $(grep -c '^Inst ' "$work/apt.txt") packages, pelko among them"
    else
        cat "$work/apt.txt" >&2
        fail "apt-get install --simulate $deb"
    fi
    # With its recommendations, as apt installs by default, on machines that have only an
    # input method (a stand-in package of that name): a fcitx5 user gets fcitx5's Qt 6
    # frontend, an ibus user does not.
    for case in "fcitx5 would" "ibus would-not"; do
        read -r method expected <<<"$case"
        printf 'Package: %s\nStatus: install ok installed\nPriority: optional\nSection: utils\nMaintainer: none <none@example.org>\nArchitecture: all\nVersion: 1\nDescription: stand-in\n\n' \
            "$method" >"$work/status-$method"
        if ! apt-get install --simulate -o Dir::State::status="$work/status-$method" "$deb" \
            >"$work/apt-$method.txt" 2>&1; then
            cat "$work/apt-$method.txt" >&2
            fail "apt-get install --simulate $deb with $method installed"
            continue
        fi
        actual=would-not
        grep -q '^Inst fcitx5-frontend-qt6 ' "$work/apt-$method.txt" && actual=would
        if [[ $actual == "$expected" ]]; then
            echo "ok: with $method installed, apt ${expected/-/ } install fcitx5-frontend-qt6"
        else
            fail "with $method installed, apt ${actual/-/ } install fcitx5-frontend-qt6"
        fi
    done
else
    echo "note: apt has no package lists; the apt check is left out"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed; files in $work" >&2
    exit 1
fi
echo "all package checks passed"
