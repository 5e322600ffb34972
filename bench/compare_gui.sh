#!/usr/bin/env bash
# Times a run started from the window (gui_run_bench: the main window up, the progress panel
# shown and pumping events) against tavrel-cli on the same page-cached file, interleaved round
# by round, and prints the medians and the ratio GUI / CLI for encode and decode.
#
#   bench/compare_gui.sh [BUILD_DIR]          (a build configured with -DTAVREL_BENCH=ON)
#   ROUNDS=7 SIZE_MIB=256 bench/compare_gui.sh
set -euo pipefail

build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-bench}
cli=$build/src/cli/tavrel-cli
gui=$build/bench/gui_run_bench
rounds=${ROUNDS:-7}
size=${SIZE_MIB:-256}
for tool in "$cli" "$gui"; do
    [ -x "$tool" ] || { echo "compare_gui: $tool not built (configure with -DTAVREL_BENCH=ON)" >&2; exit 1; }
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d "${WORK:-/tmp}/tavrel-gui.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cli" "$work/gui" "$work/times"
head -c "$((size * 1024 * 1024))" /dev/urandom >"$work/data.bin"
"$cli" encode --output-dir "$work" "$work/data.bin" >/dev/null
cat "$work/data.bin" "$work/data.uue" >/dev/null  # into the page cache

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
. "$(cd "$(dirname "$0")" && pwd)/timing.sh"

for round in $(seq "$rounds"); do
    for mode in encode decode; do
        input=$work/data.bin
        [ "$mode" = decode ] && input=$work/data.uue
        rm -f "$work"/cli/* "$work"/gui/*
        sync
        t0=$EPOCHREALTIME
        "$cli" "$mode" --output-dir "$work/cli" "$input" >/dev/null
        t1=$EPOCHREALTIME
        seconds "$t0" "$t1" >>"$work/times/cli-$mode"
        rm -f "$work"/cli/*
        sync
        "$gui" "$mode" "$input" "$work/gui" >>"$work/times/gui-$mode"
    done
done

echo "$size MiB, $rounds interleaved rounds, medians in seconds (GUI: the run inside the window)"
for mode in encode decode; do
    c=$(median "$work/times/cli-$mode")
    g=$(median "$work/times/gui-$mode")
    awk -v m="$mode" -v c="$c" -v g="$g" 'BEGIN { printf "%-7s cli %.3f  gui %.3f  gui/cli %.2f\n", m, c, g, g / c }'
done
