#!/bin/sh
# Times pelko-quote against the smallest quoting loop (the floor, bench/floorquote.cpp) and
# against mawk, GNU sed, gawk and perl at every size and shape of text, from a file and from a
# pipe, to a file and to /dev/null, and prints every figure beside the floor's with its ratio
# to it, pelko-quote's memory, the start-up times and (when the window program and Xvfb are
# there) the window's memory when it quotes a large clipboard.
#
#   bench/compare-filters.sh [BUILD_DIR]
#
# Needs mawk, GNU sed, gawk and perl (Debian packages mawk, sed, gawk, perl-base) and the tree
# built with -DPELKO_BUILD_BENCH=ON. BUILD_DIR holds the built tree (default: build beside this
# script's folder). Environment:
#   SIZES       bytes of text (default "0 1000 100000 1000000 10000000 100000000 1000000000")
#   SHAPES      kinds of text (default "mixed crlf ascii short long rules"), see below
#   SOURCES     "file pipe" (default both): standard input is the file, or cat FILE | ...
#   SINKS       "file null" (default both): standard output is a file, or /dev/null
#   PEERS       the other filters (default "mawk sed gawk perl")
#   RUNS        interleaved runs of each command per case (default 7; 3 at 1 GB, RUNS_LARGE)
#   START_RUNS  start-up runs of each command (default 101)
#   WINDOW      1 to measure the window, 0 not to (default: when it can be measured)
#   WINDOW_MEGABYTES  the clipboard's size for that (default 100)
#   STALL_SIZE, STALL_RUNS  the pipe-against-file check (default 1 GB, 7 runs; 0 runs: none)
#
# Shapes (bench/makesampletext.cpp writes them): mixed, the benchmarks' mixed Japanese and
# ASCII lines; crlf, the same with CR LF line ends; ascii, lines of 20-120 ASCII characters;
# short, lines of 1-3 characters; long, lines of a megabyte; rules, the mixed text framed with
# HTML-decorated rule lines, against awk, sed and perl programs that print the same frame.
#
# Every command runs in locale C.UTF-8 with an empty private settings store, and its output
# must be byte-identical to mawk's (checked once per shape and size, from a file to a file; the
# floor prints no frame, so it is left out of that check for rules). Times are whole-process
# wall-clock times (bench/runcommand.cpp). Each figure is the median time and, after it, the
# median over the interleaved runs of that command's time divided by the floor's in the same
# run: 1.10f means a tenth slower than the floor. The floor maps a regular input file, as
# pelko-quote does, and reads a pipe in blocks of 1 MiB. With the defaults a run takes about an
# hour (the peers on 1 GB of short lines take a quarter minute or more each); SIZES and SHAPES
# make it shorter.

# The awk programs are in single quotes on purpose.
# shellcheck disable=SC2016
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sizes=${SIZES:-0 1000 100000 1000000 10000000 100000000 1000000000}
shapes=${SHAPES:-mixed crlf ascii short long rules}
sources=${SOURCES:-file pipe}
sinks=${SINKS:-file null}
runs=${RUNS:-7}
runs_large=${RUNS_LARGE:-3}
start_runs=${START_RUNS:-101}

peers=${PEERS:-mawk sed gawk perl}
quote="$build/src/cli/pelko-quote"
floor="$build/bench/pelko-floor-quote"
qtcore_floor="$build/bench/pelko-qtcore-floor"
generate="$build/bench/pelko-sample-text"
runner="$build/bench/pelko-run-command"
for program in "$quote" "$floor" "$qtcore_floor" "$generate" "$runner"; do
    if [ ! -x "$program" ]; then
        echo "compare-filters: $program is missing; build the tree first" >&2
        exit 1
    fi
done
for tool in mawk $peers; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "compare-filters: $tool is missing (Debian packages mawk, sed, gawk, perl-base)" >&2
        exit 1
    fi
done
if ! sed --version 2>/dev/null | grep -q 'GNU sed'; then
    echo "compare-filters: sed is not GNU sed" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pelko-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config" "$work/settings/Pelko"
export LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config"

rule='----------------------------------------'
export PELKO_COMPARE_RULE="<font>$rule</font>"
# run_once NAME SHAPE SOURCE SINK [--sample]: one run of the command NAME for SHAPE; prints
# "microseconds peak-rss-kb peak-anon-kb status" and sets command_line.
run_once() {
    name=$1 shape=$2 source=$3 sink=$4
    flags=${5:-}
    out=/dev/null
    [ "$sink" = file ] && out="$work/out.$name"
    rm -f "$work/out.$name"
    [ "$source" = pipe ] && flags="$flags --pipe"
    case $name:$shape in
        floor:*) set -- "$floor" ;;
        pelko-quote:rules) set -- "$quote" --mark '>' --rule - --rule-width 40 --style 0 --html --no-br --lf ;;
        pelko-quote:*) set -- "$quote" --mark '>' --no-rule --style 0 --no-html --lf ;;
        mawk:crlf) set -- mawk 'BEGIN { RS = "\r?\n" } { print ">" $0 }' ;;
        mawk:rules) set -- mawk -v r="<font>$rule</font>" 'BEGIN { print r } { print ">" $0 } END { print r }' ;;
        mawk:*) set -- mawk '{ print ">" $0 }' ;;
        sed:crlf) set -- sed 's/\r$//; s/^/>/' ;;
        sed:rules) set -- sed -e "1i<font>$rule</font>" -e 's/^/>/' -e "\$a<font>$rule</font>" ;;
        sed:*) set -- sed 's/^/>/' ;;
        gawk:crlf) set -- gawk 'BEGIN { RS = "\r?\n" } { print ">" $0 }' ;;
        gawk:rules) set -- gawk -v r="<font>$rule</font>" 'BEGIN { print r } { print ">" $0 } END { print r }' ;;
        gawk:*) set -- gawk '{ print ">" $0 }' ;;
        perl:crlf) set -- perl -pe 's/\r?\n\z/\n/; s/^/>/' ;;
        perl:rules) set -- perl -pe 'BEGIN { print "$ENV{PELKO_COMPARE_RULE}\n" } s/^/>/; END { print "$ENV{PELKO_COMPARE_RULE}\n" }' ;;
        perl:*) set -- perl -pe 's/^/>/' ;;
    esac
    command_line=$*
    # shellcheck disable=SC2086 # flags holds words of this script's own
    "$runner" $flags "$work/text" "$out" "$@"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }

human() {
    awk -v b="$1" 'BEGIN { if (b >= 1e9) printf "%g GB", b / 1e9; else if (b >= 1e6) printf "%g MB", b / 1e6;
        else if (b >= 1e3) printf "%g KB", b / 1e3; else printf "%d B", b }'
}

echo "machine: $(nproc) CPUs, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr);" \
    "mawk $(mawk -W version 2>&1 | awk 'NR == 1 { print $2 }'), $(sed --version | awk 'NR == 1 { print $NF }');" \
    "temporary folder ${TMPDIR:-/tmp} on $(df --output=fstype "${TMPDIR:-/tmp}" | tail -n 1)"
echo "peers: $peers ($(gawk --version 2>/dev/null | awk 'NR == 1 { print $1, $2, $3 }' | tr -d ,), perl $(perl -e 'print $^V'))"
echo "runs: $runs interleaved per case ($runs_large at 1 GB); locale C.UTF-8; figure = median ms, then"
echo "the median of time / floor's time over the interleaved runs (f)"
echo

# --- start-up -------------------------------------------------------------------------------
# Empty input, a settings file that sets every value pelko-quote reads.
cat >"$work/settings/Pelko/Pelko.ini" <<'EOF'
[Window]
Mark=＞
Line=（なし）
Style=普通
Tag=0
TagBR=0
TagData_0=#FF0000
TagB_0=1
[Marks]
Count=2
1=＞
2=>
[System]
LineWidth=40
SpaceWidth=5
LineBreak=LF
EOF
: >"$work/text"
start_pair() {
    XDG_CONFIG_HOME="$work/settings" "$runner" "$work/text" /dev/null "$quote" | cut -d' ' -f1 >>"$work/start.pelko"
    "$runner" "$work/text" /dev/null "$quote" | cut -d' ' -f1 >>"$work/start.nosettings"
    "$runner" "$work/text" /dev/null "$qtcore_floor" | cut -d' ' -f1 >>"$work/start.qtcore"
    "$runner" "$work/text" /dev/null "$quote" --version | cut -d' ' -f1 >>"$work/start.version"
    "$runner" "$work/text" /dev/null mawk 'BEGIN {}' | cut -d' ' -f1 >>"$work/start.mawk"
    "$runner" "$work/text" /dev/null true | cut -d' ' -f1 >>"$work/start.true"
    "$runner" "$work/text" /dev/null "$floor" | cut -d' ' -f1 >>"$work/start.floor"
}
i=0
while [ "$i" -lt "$start_runs" ]; do
    start_pair
    i=$((i + 1))
done
echo "start-up, empty input, median of $start_runs interleaved runs:"
printf '  %-52s %8s ms\n' "pelko-quote (settings present)" "$(ms "$(median <"$work/start.pelko")")"
printf '  %-52s %8s ms\n' "pelko-quote (no settings file)" "$(ms "$(median <"$work/start.nosettings")")"
printf '  %-52s %8s ms\n' "pelko-quote --version (Qt loaded, no settings read)" "$(ms "$(median <"$work/start.version")")"
printf '  %-52s %8s ms\n' "the start-up floor (links Qt Core, reads its input)" "$(ms "$(median <"$work/start.qtcore")")"
printf '  %-52s %8s ms\n' "mawk 'BEGIN {}'" "$(ms "$(median <"$work/start.mawk")")"
printf '  %-52s %8s ms\n' "true (starting a process)" "$(ms "$(median <"$work/start.true")")"
printf '  %-52s %8s ms\n' "the floor (C library only)" "$(ms "$(median <"$work/start.floor")")"
awk -v p="$(median <"$work/start.pelko")" -v m="$(median <"$work/start.mawk")" 'BEGIN {
    printf "  pelko-quote / mawk: %.2fx (loading Qt Core, which the filter keeps for its engine)\n", p / m }'
awk -v p="$(median <"$work/start.pelko")" -v n="$(median <"$work/start.nosettings")" \
    -v q="$(median <"$work/start.qtcore")" 'BEGIN {
    printf "  settings file costs %.2f ms (target at most 0.3: %s); pelko-quote / start-up floor: %.2fx" \
        " (target at most 1.1: %s)\n", (p - n) / 1000, (p - n <= 300 ? "met" : "MISSED"), p / q,
        (p <= 1.1 * q ? "met" : "MISSED") }'
echo

# --- every size and shape -------------------------------------------------------------------
names="floor pelko-quote $peers"
printf '%-6s %8s %-5s %-5s %9s' shape size from to "floor ms"
for name in pelko-quote $peers; do
    printf ' %15s' "$([ "$name" = pelko-quote ] && echo pelko || echo "$name")"
done
printf '\n'
missed=0
slow=0
memory_report=""
for shape in $shapes; do
    for size in $sizes; do
        "$generate" "$size" "$([ "$shape" = rules ] && echo mixed || echo "$shape")" >"$work/text"
        # The outputs must agree before any time counts.
        differs=""
        for name in $names; do
            result=$(run_once "$name" "$shape" file file)
            if [ "$(echo "$result" | cut -d' ' -f4)" != 0 ]; then
                echo "compare-filters: FAILED: $name ($command_line) exited with status $(echo "$result" | cut -d' ' -f4)" >&2
                exit 1
            fi
            mv "$work/out.$name" "$work/check.$name"
        done
        [ "$shape" = rules ] && rm -f "$work/check.floor"
        for name in $names; do
            [ -f "$work/check.$name" ] || continue
            if ! cmp -s "$work/check.$name" "$work/check.pelko-quote"; then
                # GNU sed runs no cycle on empty input, so it cannot print the frame of rules.
                if [ "$name" = sed ] && [ "$size" = 0 ]; then
                    differs="$differs $name"
                    continue
                fi
                echo "compare-filters: FAILED: $name's output differs from pelko-quote's on $shape, $size bytes:" >&2
                cmp "$work/check.$name" "$work/check.pelko-quote" >&2 || true
                exit 1
            fi
        done
        rm -f "$work"/check.*
        case_runs=$runs
        [ "$size" -ge 1000000000 ] && case_runs=$runs_large
        for source in $sources; do
            for sink in $sinks; do
                rm -f "$work"/times.*
                i=0
                while [ "$i" -lt "$case_runs" ]; do
                    for name in $names; do
                        run_once "$name" "$shape" "$source" "$sink" | cut -d' ' -f1 >>"$work/times.$name"
                    done
                    i=$((i + 1))
                done
                rm -f "$work"/out.*
                line=$(printf '%-6s %8s %-5s %-5s %9s' "$shape" "$(human "$size")" "$source" "$sink" \
                    "$(ms "$(median <"$work/times.floor")")")
                p=$(median <"$work/times.pelko-quote")
                pf=$(paste "$work/times.pelko-quote" "$work/times.floor" | awk '{ print $1 / $2 }' | median)
                behind=""
                for name in pelko-quote $peers; do
                    t=$(median <"$work/times.$name")
                    f=$(paste "$work/times.$name" "$work/times.floor" | awk '{ print $1 / $2 }' | median)
                    case " $differs " in *" $name "*) cell="-" ;; *) cell=$(awk -v t="$t" -v f="$f" 'BEGIN { printf "%.1f %.2ff", t / 1000, f }') ;; esac
                    line="$line $(printf '%15s' "$cell")"
                    # Ahead means less time than the peer in the pairs' median.
                    if [ "$name" != pelko-quote ] && [ "$cell" != - ]; then
                        ahead=$(paste "$work/times.$name" "$work/times.pelko-quote" | awk '{ print $1 / $2 }' | median)
                        awk -v a="$ahead" 'BEGIN { exit !(a <= 1) }' && behind="$behind $name"
                    fi
                done
                notes=""
                if [ "$size" -ge 10000000 ]; then
                    [ -n "$behind" ] && notes="  BEHIND$behind" && missed=$((missed + 1))
                    if [ "$source" = file ] && awk -v f="$pf" 'BEGIN { exit !(f > 1.15) }'; then
                        notes="$notes  >1.15f"
                        slow=$((slow + 1))
                    fi
                fi
                echo "$line$notes"
            done
        done
        # pelko-quote's memory, sampled in runs of their own.
        for source in $sources; do
            result=$(run_once pelko-quote "$shape" "$source" null --sample)
            memory_report="$memory_report$(printf '%-6s %8s %-5s %12s %14s' "$shape" "$(human "$size")" "$source" \
                "$(echo "$result" | cut -d' ' -f2)" "$(echo "$result" | cut -d' ' -f3)")
"
        done
    done
done
echo "(sed: no program prints the frame of rules on empty input, so that cell is left out)"
echo
echo "from 10 MB up: pelko-quote behind a peer in $missed cases (target 0);" \
    "from a file above 1.15 x the floor in $slow cases (target 0)"
echo
echo "pelko-quote's memory (one run each, to /dev/null): peak resident size (pages of a mapped"
echo "input file included) and the sampled peak of anonymous memory, in KB; target: anonymous under 32 MB"
printf '%-6s %8s %-5s %12s %14s\n' shape size from "peak RSS" "peak anon"
printf '%s' "$memory_report"
worst_anon=$(printf '%s' "$memory_report" | awk '{ print $NF }' | sort -n | tail -n 1)
awk -v kb="${worst_anon:-0}" 'BEGIN { printf "largest anonymous peak: %.1f MB (%s)\n", kb / 1024, (kb < 32768 ? "met" : "MISSED") }'

# --- no stall: a pipe against a file, at the largest size ----------------------------------------
stall_size=${STALL_SIZE:-1000000000}
stall_runs=${STALL_RUNS:-7}
if [ "$stall_runs" -gt 0 ]; then
    "$generate" "$stall_size" mixed >"$work/text"
    rm -f "$work"/stall.*
    i=0
    while [ "$i" -lt "$stall_runs" ]; do
        for source in file pipe; do
            for sink in null file; do
                run_once pelko-quote mixed "$source" "$sink" | cut -d' ' -f1 >>"$work/stall.$source.$sink"
            done
        done
        run_once floor mixed pipe file | cut -d' ' -f1 >>"$work/stall.floor"
        i=$((i + 1))
    done
    rm -f "$work"/out.*
    echo
    echo "no stall: pelko-quote on $(human "$stall_size") of mixed text, $stall_runs interleaved runs each (ms):"
    for sink in null file; do
        for source in file pipe; do
            printf '  from a %-4s to %-9s median %9s  worst %9s   runs %s\n' "$source" \
                "$([ "$sink" = null ] && echo /dev/null || echo "a file")" \
                "$(ms "$(median <"$work/stall.$source.$sink")")" \
                "$(ms "$(sort -n "$work/stall.$source.$sink" | tail -n 1)")" \
                "$(awk '{ printf "%.0f ", $1 / 1000 }' "$work/stall.$source.$sink")"
        done
        awk -v p="$(sort -n "$work/stall.pipe.$sink" | tail -n 1)" -v f="$(median <"$work/stall.file.$sink")" 'BEGIN {
            printf "  worst pipe run / median file run: %.2fx (target at most 1.5x: %s)\n", p / f, (p <= 1.5 * f ? "met" : "MISSED") }'
    done
    awk -v p="$(median <"$work/stall.pipe.file")" -v f="$(median <"$work/stall.floor")" 'BEGIN {
        printf "  from a pipe to a file: the floor %.2f ms, pelko-quote %.2fx the floor (target at most 1.3x: %s)\n",
            f / 1000, p / f, (p <= 1.3 * f ? "met" : "MISSED") }'
fi

# --- the window -------------------------------------------------------------------------------
e2e="$root/tests/e2e/large-clipboard-e2e.sh"
window=${WINDOW:-auto}
if [ "$window" = auto ]; then
    window=0
    if [ -x "$build/src/pelko" ] && command -v Xvfb >/dev/null 2>&1 && command -v xclip >/dev/null 2>&1 &&
        command -v xdotool >/dev/null 2>&1; then
        window=1
    fi
fi
echo
if [ "$window" = 1 ]; then
    megabytes=${WINDOW_MEGABYTES:-100}
    echo "the window quoting a $megabytes MB clipboard (tests/e2e/large-clipboard-e2e.sh):"
    if PELKO_E2E_MEGABYTES=$megabytes bash "$e2e" "$build/src/pelko" "$work/window" >"$work/window.log" 2>&1; then
        sed 's/^/  /' "$work/window/figures.txt"
    else
        echo "  FAILED (see the log below)"
        sed 's/^/  /' "$work/window.log" | tail -n 20
        exit 1
    fi
else
    echo "the window: not measured (needs the GUI build and xvfb, xclip, xdotool; WINDOW=1 to insist)"
fi
