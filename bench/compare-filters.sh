#!/bin/sh
# Times pelko-quote against awk and sed on the same 100 MB text in one run.
#
#   bench/compare-filters.sh [BUILD_DIR]
#
# BUILD_DIR holds the built tree (default: build beside this script's folder). Environment:
#   RUNS         timed runs of each command (default 5; the median counts)
#   SIZE         bytes of sample text (default 100000000)
#   BENCH_LC_ALL the locale the three commands run in (default C.UTF-8)
#
# Every run reads standard input from the file and writes standard output to a file; the time
# is the whole process's wall-clock time and the memory its peak resident size (GNU time %M).
# pelko-quote runs on an empty private settings store, so only its options decide the output,
# and that output must be byte-identical to awk's.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
size=${SIZE:-100000000}
locale=${BENCH_LC_ALL:-C.UTF-8}

quote="$build/src/cli/pelko-quote"
generate="$build/bench/pelko-sample-text"
for program in "$quote" "$generate"; do
    if [ ! -x "$program" ]; then
        echo "compare-filters: $program is missing; build the tree first" >&2
        exit 1
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "compare-filters: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pelko-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/config"

"$generate" "$size" > "$work/input.txt"
input_bytes=$(stat -c %s "$work/input.txt")

# run NAME: one timed run of the command NAME, appending "milliseconds kilobytes" to NAME.times.
run() {
    name=$1
    rm -f "$work/$name.out"
    sync # no earlier run's writeback in this one's time
    set -- env -i PATH="$PATH" LC_ALL="$locale" XDG_CONFIG_HOME="$work/config" \
        /usr/bin/time -f %M -o "$work/$name.mem"
    case $name in
        pelko-quote) set -- "$@" "$quote" --mark '>' --no-rule --style 0 --no-html ;;
        awk) set -- "$@" awk '{print ">" $0}' ;;
        sed) set -- "$@" sed 's/^/>/' ;;
    esac
    start=$(date +%s%N)
    status=0
    "$@" < "$work/input.txt" > "$work/$name.out" || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 0 ]; then
        echo "compare-filters: FAILED: $name exited with status $status" >&2
        exit 1
    fi
    echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$work/$name.mem")" >> "$work/$name.times"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

i=0
while [ "$i" -lt "$runs" ]; do
    for name in pelko-quote awk sed; do
        run "$name"
    done
    if [ "$i" -eq 0 ]; then
        if ! cmp -s "$work/pelko-quote.out" "$work/awk.out"; then
            echo "compare-filters: FAILED: pelko-quote's output differs from awk's:" >&2
            cmp "$work/pelko-quote.out" "$work/awk.out" >&2 || true
            exit 1
        fi
        output_bytes=$(stat -c %s "$work/pelko-quote.out")
    fi
    i=$((i + 1))
done

awk_path=$(readlink -f "$(command -v awk)")
echo "input: $input_bytes bytes, $(wc -l < "$work/input.txt") lines; output: $output_bytes bytes"
echo "runs: $runs each, interleaved; locale $locale; awk is $awk_path; $(nproc) CPUs"
echo "pelko-quote output is byte-identical to awk's"
echo
printf '%-12s %12s %14s   %s\n' command "median (ms)" "peak RSS (KB)" "runs (ms)"
for name in pelko-quote awk sed; do
    ms=$(cut -d' ' -f1 "$work/$name.times" | median)
    kb=$(cut -d' ' -f2 "$work/$name.times" | sort -n | tail -n 1)
    eval "ms_$(echo "$name" | tr -d -)=\$ms; kb_$(echo "$name" | tr -d -)=\$kb"
    printf '%-12s %12s %14s   %s\n' "$name" "$ms" "$kb" "$(cut -d' ' -f1 "$work/$name.times" | tr '\n' ' ')"
done
echo
awk -v q="$ms_pelkoquote" -v a="$ms_awk" -v s="$ms_sed" -v kb="$kb_pelkoquote" \
    -v in_b="$input_bytes" -v out_b="$output_bytes" 'BEGIN {
    ra = a / q; rs = s / q; rm = kb * 1024 / (in_b + out_b)
    printf "awk / pelko-quote: %.2fx (target at least 2x: %s)\n", ra, (ra >= 2 ? "met" : "MISSED")
    printf "sed / pelko-quote: %.2fx (target at least 3x: %s)\n", rs, (rs >= 3 ? "met" : "MISSED")
    printf "pelko-quote peak memory: %.2f x (input + output) bytes (target at most 3x: %s)\n", rm, (rm <= 3 ? "met" : "MISSED")
}'
