#!/bin/bash
# Checks the Debian packages that build-deb.sh built: the control fields and relations
# (dpkg-deb -I), the file list with owners, modes and times (dpkg-deb -c), every file unpacked
# into a scratch root (dpkg -x), the programs (hardening, no library search path, stripped,
# their debug symbols in pelko-dbgsym), lintian at its pedantic profile, and dpkg installing,
# verifying and purging the package in an empty root, whose programs run as a user who is not
# root. When apt knows the Debian archive, it also checks what apt would install with it.
#
#   check-deb.sh DEB_DIR WORK_DIR APP_ID VERSION SOURCE_DIR
#
# Exit status: 0 passed, 1 failed, 77 a needed tool is missing, or the packages could not be
# built for want of one (the test is skipped).

set -u
set -o pipefail

debs=$1
work=$2
app_id=$3
version=$4
source_dir=$5
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIP: $*" >&2
    [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
    exit 77
}
[[ -e $debs/../skipped ]] && skip "the packages were not built (see the build test)"
for tool in dpkg dpkg-deb dpkg-parsechangelog desktop-file-validate appstreamcli lintian readelf setpriv; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (Debian: dpkg-dev desktop-file-utils appstream lintian binutils util-linux)"
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb=$debs/pelko_${version}_$arch.deb
dbgsym=$debs/pelko-dbgsym_${version}_$arch.deb
changes=$debs/pelko_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
    if [[ ! -f $file ]]; then
        ls -l "$debs" >&2
        echo "FAIL: no $(basename "$file") in $debs" >&2
        exit 1
    fi
done
echo "checking $(basename "$deb") ($(stat -c %s "$deb") bytes) and $(basename "$dbgsym")"

# --- control fields and relations ---------------------------------------------------------------
field() { dpkg-deb -f "$1" "$2"; }
[[ $(field "$deb" Package) == pelko ]] || fail "Package: $(field "$deb" Package)"
# The changelog's version is the program's.
[[ $(field "$deb" Version) == "$version" ]] || fail "Version: $(field "$deb" Version), not $version"
[[ $(field "$deb" Architecture) == "$arch" ]] || fail "Architecture: $(field "$deb" Architecture)"
[[ $(field "$deb" Section) == utils ]] || fail "Section: $(field "$deb" Section)"
[[ -n $(field "$deb" Maintainer) ]] || fail "no Maintainer"
[[ $(field "$deb" Description) == "quote the text on the clipboard"* ]] ||
    fail "Description: $(field "$deb" Description)"
# The description as the control file holds it, each line after the first indented by one.
while IFS= read -r line; do
    ((${#line} <= 80)) || fail "a description line is ${#line} characters wide: '$line'"
done < <(field "$deb" Description | sed 1d)

depends=$(field "$deb" Depends)
recommends=$(field "$deb" Recommends)
suggests=$(field "$deb" Suggests)
# Whether a list of relations names the package (with or without a version).
names() { [[ ",$1," =~ [,\ \|]"$2"[\ ,\(] ]]; }
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6 libstdc++6; do
    names "$depends" "$lib" || fail "Depends does not name $lib: $depends"
done
# Qt's own version must be at least the one Pelko is built for.
[[ $depends =~ libqt6core6\ \(\>=\ 6\.[4-9] ]] || fail "Depends asks for no libqt6core6 >= 6.4: $depends"
[[ $depends == *-dev* ]] && fail "Depends names a development package: $depends"
# Without a Japanese font every label is drawn as empty boxes: any Gothic one will do.
[[ ",$depends," == *", fonts-ipafont-gothic | fonts-japanese-gothic,"* ||
    $depends == "fonts-ipafont-gothic | fonts-japanese-gothic,"* ]] ||
    fail "Depends has no 'fonts-ipafont-gothic | fonts-japanese-gothic': $depends"
# Without qt6-wayland, QT_QPA_PLATFORM=wayland aborts the program.
for package in qt6-wayland xdg-utils; do
    names "$recommends" "$package" || fail "Recommends does not name $package: $recommends"
done
# An input method's Qt 6 frontend helps only where that input method is used: it is a
# suggestion, and no relation that apt follows by default names an input method.
names "$suggests" fcitx5-frontend-qt6 || fail "Suggests does not name fcitx5-frontend-qt6: $suggests"
for relation in Pre-Depends Depends Recommends; do
    value=$(field "$deb" "$relation")
    [[ $value == *fcitx* || $value == *ibus* ]] && fail "$relation names an input method: $value"
done
echo "Depends: $depends"
echo "Recommends: $recommends"
echo "Suggests: $suggests"

# Nothing runs when the package is installed or removed: the desktop's caches are brought up to
# date by the triggers of the packages that own them.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep . | sort >"$work/control-files.txt"
for script in preinst postinst prerm postrm config; do
    grep -qxF "$script" "$work/control-files.txt" && fail "the package has a $script script"
done
grep -qxF md5sums "$work/control-files.txt" || fail "the package has no md5sums"

# --- the file list: owners, modes, times, and only /usr -------------------------------------------
# Every entry has the time of the newest changelog entry, so that two builds of one commit
# give the same bytes whenever and wherever they are made.
epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
for package in "$deb" "$dbgsym"; do
    dpkg-deb --fsys-tarfile "$package" | TZ=UTC tar -tv --full-time >"$work/contents.txt" ||
        fail "the file list of $(basename "$package")"
    while read -r mode owner _ day time path _; do
        [[ "$day $time" == "$stamp" ]] || fail "$(basename "$package"): $path is dated $day $time, not $stamp"
        [[ $owner == root/root ]] || fail "$path belongs to $owner"
        [[ $path == ./usr/* || $path == ./ ]] || fail "$path is outside /usr"
        case $mode in
        d*) [[ $mode == drwxr-xr-x ]] || fail "$path: directory mode $mode" ;;
        l*) [[ $path == ./usr/share/doc/pelko-dbgsym ]] || fail "$path: an unexpected link" ;;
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
done

# --- every file, unpacked ----------------------------------------------------------------------------
dpkg -x "$deb" "$work/root" || fail "dpkg -x"
bash "$here/check-tree.sh" "$work/root" /usr "$app_id" "$version" "$source_dir" package || failures=$((failures + 1))

# --- the programs: hardened, stripped, their debug symbols in pelko-dbgsym ------------------------
dpkg -x "$dbgsym" "$work/dbgsym" || fail "dpkg -x $(basename "$dbgsym")"
[[ $(field "$dbgsym" Package) == pelko-dbgsym ]] || fail "the debug package is $(field "$dbgsym" Package)"
[[ $(field "$dbgsym" Depends) == "pelko (= $version)" ]] ||
    fail "pelko-dbgsym depends on '$(field "$dbgsym" Depends)', not on this pelko"
for program in pelko pelko-quote; do
    binary=$work/root/usr/bin/$program
    [[ -f $binary ]] || continue
    # Read whole first: grep -q would end the pipe early, and pipefail count that as a failure.
    header=$(readelf -hW "$binary")
    headers=$(readelf -lW "$binary")
    sections=$(readelf -SW "$binary")
    dynamic=$(readelf -dW "$binary")
    symbols=$(readelf -W --dyn-syms "$binary")
    notes=$(readelf -nW "$binary")
    grep -Eq 'Type: +DYN' <<<"$header" || fail "$program is not position independent"
    grep -q GNU_RELRO <<<"$headers" || fail "$program has no read-only relocations (-z relro)"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$program binds lazily (no -z now)"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq ' __[a-z]+_chk@' <<<"$symbols" || fail "$program calls no checked function (_FORTIFY_SOURCE)"
    for section in .comment .symtab .debug_info .debug_line; do
        grep -qF " $section " <<<"$sections" && fail "$program keeps its $section section"
    done
    build_id=$(sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p' <<<"$notes")
    debug=$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
    if [[ -z $build_id ]]; then
        fail "$program has no build id"
    elif [[ ! -f $debug ]]; then
        fail "pelko-dbgsym has no debug file for $program (build id $build_id)"
    elif ! readelf -SW "$debug" 2>/dev/null | grep -qF ' .debug_info '; then
        fail "the debug file of $program holds no debugging information"
    else
        echo "ok: $program is stripped and hardened; its symbols are in pelko-dbgsym"
    fi
done

# --- lintian ---------------------------------------------------------------------------------------
# The .changes file brings both packages and the .buildinfo. At the pedantic profile with the
# informational and experimental tags, every tag fails but those overridden with a reason.
# Lintian warns on standard error when run as root, which is left out.
lintian --pedantic -I -E --fail-on error,warning "$changes" >"$work/lintian.txt" 2>"$work/lintian-stderr.txt"
status=$?
if ((status == 1)) || grep -qv '^running with root privileges' "$work/lintian-stderr.txt"; then
    fail "lintian did not run cleanly: $(cat "$work/lintian-stderr.txt")"
elif ((status != 0)) || grep -Eq '^[EWIPXC]: ' "$work/lintian.txt"; then
    fail "lintian: $(grep -E '^[EWIPXC]: ' "$work/lintian.txt")"
else
    echo "ok: lintian --pedantic -I -E finds nothing"
fi

# --- dpkg: install, run as a user, verify, purge -----------------------------------------------
# An empty root of dpkg's own, in a folder the user nobody may enter (the build tree may lie
# where only root can). Its database knows nothing of the libraries, which come from this
# machine, so the dependencies are not asked for.
if (($(id -u) == 0)); then
    user=nobody
    group=$(id -gn nobody 2>/dev/null)
    [[ -n $group ]] || skip "there is no user nobody to run the installed programs as"
    as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)
    dpkg_user=()
else
    user=$(id -un)
    as_user=()
    dpkg_user=(--force-not-root)
fi
private=$(mktemp -d "${TMPDIR:-/tmp}/pelko-deb-root.XXXXXX")
trap 'rm -rf "$private"' EXIT
chmod 755 "$private"
root=$private/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# dpkg looks for ldconfig and start-stop-daemon, which a user's PATH may lack.
in_root() { PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --log="$work/dpkg.log" "${dpkg_user[@]}" "$@"; }
if ! in_root --force-depends --install "$deb" >"$work/dpkg-install.txt" 2>&1; then
    cat "$work/dpkg-install.txt" >&2
    fail "dpkg --install into an empty root"
elif [[ $(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' pelko 2>&1) != 'ii ' ]]; then
    fail "after dpkg --install, pelko is '$(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' pelko 2>&1)'"
else
    echo "ok: dpkg installs the package into an empty root"
    # Every file as the package's md5sums list it.
    if out=$(in_root --verify pelko 2>&1) && [[ -z $out ]]; then
        echo "ok: dpkg --verify"
    else
        fail "dpkg --verify: $out"
    fi

    home=$private/home
    mkdir -p "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    (($(id -u) == 0)) && chown -R "$user:$group" "$home"
    run=("${as_user[@]}" env -i "HOME=$home" "XDG_CONFIG_HOME=$home/config" "XDG_CACHE_HOME=$home/cache"
        "XDG_RUNTIME_DIR=$home/runtime" "PATH=$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 LC_ALL=C.UTF-8
        QT_QPA_PLATFORM=offscreen)
    # The programs run as the user, on the system's libraries alone.
    out=$("${run[@]}" pelko-quote --version 2>&1)
    [[ $out == "pelko-quote $version" ]] || fail "pelko-quote --version as $user: '$out'"
    quoted=$(printf 'one\ntwo\n' | "${run[@]}" pelko-quote --mark '> ' --no-rule --style 0 --no-html --lf 2>&1)
    [[ $quoted == $'> one\n> two' ]] || fail "pelko-quote as $user quoted 'one two' as '$quoted'"
    [[ $("${run[@]}" sh -c 'command -v pelko') == "$root/usr/bin/pelko" ]] ||
        fail "the user's PATH finds another pelko than the installed one"
    # The window program starts and listens; a second start hands over to it and ends.
    "${run[@]}" pelko >"$work/pelko-first.log" 2>&1 &
    first=$!
    socket=$home/runtime/$app_id.socket
    tries=100
    while ((tries-- > 0)) && [[ ! -S $socket ]] && kill -0 "$first" 2>/dev/null; do
        sleep 0.1
    done
    if [[ ! -S $socket ]]; then
        fail "the installed pelko did not start listening as $user: $(cat "$work/pelko-first.log")"
    elif ! timeout 10 "${run[@]}" pelko >"$work/pelko-second.log" 2>&1; then
        fail "the second start of the installed pelko failed: $(cat "$work/pelko-second.log")"
    elif ! kill -0 "$first" 2>/dev/null; then
        fail "the first pelko ended when the second one started"
    else
        echo "ok: the installed programs run as $user"
    fi
    kill "$first" 2>/dev/null
    wait "$first" 2>/dev/null

    if ! in_root --purge pelko >"$work/dpkg-purge.txt" 2>&1; then
        cat "$work/dpkg-purge.txt" >&2
        fail "dpkg --purge"
    else
        # Only dpkg's own database is left, and it keeps nothing of pelko.
        before=$failures
        left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
            ! -path './var/lib/dpkg/*')
        [[ -z $left ]] || fail "dpkg --purge left $(tr '\n' ' ' <<<"$left")"
        left=$(cd "$root/var/lib/dpkg/info" && find . -name 'pelko*')
        [[ -z $left ]] || fail "dpkg --purge left in its database: $(tr '\n' ' ' <<<"$left")"
        dpkg-query --root="$root" -W pelko >/dev/null 2>&1 && fail "dpkg still knows pelko after --purge"
        ((failures == before)) && echo "ok: dpkg --purge leaves nothing behind"
    fi
fi

# --- installable with apt ------------------------------------------------------------------------------
# Needs the archive's package lists (apt-get update); without them apt cannot judge. An empty
# package status stands for a fresh machine: this one has the Qt libraries already, and apt
# would not show that the archive can supply them.
if command -v apt-get >/dev/null 2>&1 && apt-cache show libqt6widgets6 >/dev/null 2>&1; then
    : >"$work/empty-status"
    apt_fresh() { apt-get install --simulate -o Dir::State::status="$work/empty-status" "$@"; }
    # name | options | packages apt must install | packages it must not
    cases=(
        "without recommendations|--no-install-recommends|pelko libqt6widgets6 fonts-ipafont-gothic|qt6-wayland"
        "with recommendations||pelko fonts-ipafont-gothic qt6-wayland xdg-utils|fcitx5-frontend-qt6 ibus fcitx5"
    )
    for entry in "${cases[@]}"; do
        IFS='|' read -r name options wanted unwanted <<<"$entry"
        # shellcheck disable=SC2086  # the options are one word or none
        if ! apt_fresh $options "$deb" >"$work/apt.txt" 2>&1; then
            cat "$work/apt.txt" >&2
            fail "apt-get install --simulate $options $deb on a machine with nothing installed"
            continue
        fi
        for package in $wanted; do
            grep -q "^Inst $package " "$work/apt.txt" || fail "$name, apt would not install $package"
        done
        for package in $unwanted; do
            grep -q "^Inst $package " "$work/apt.txt" && fail "$name, apt would install $package"
        done
        echo "ok: $name, apt would install $(grep -c '^Inst ' "$work/apt.txt") packages on a machine with nothing installed"
    done
else
    echo "note: apt has no package lists; the apt check is left out"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed; files in $work" >&2
    exit 1
fi
echo "all package checks passed"
