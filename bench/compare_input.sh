#!/usr/bin/env bash
# Times the decode of a 256 MiB file's text against cp of that text, and the two ways the text
# could reach the decode's memory (bench/input_paths.cpp): read() in blocks into one buffer, and
# a mapping in windows or whole. Files in the page cache; the commands run interleaved, round by
# round, each after its earlier output is removed and dirty data written back (untimed); medians
# of wall time. Prints the peak memory of one extra decode (maximum resident set size).
# BASE=path/to/another/tavrel-cli (a build of an earlier commit) adds its decode to every round,
# so that a change to the decode is measured against what it replaces under the same load.
#
#   bench/compare_input.sh [path/to/tavrel-cli [path/to/input_paths]]
#   ROUNDS=9 SIZE_MIB=256 BLOCK_KIB=1024 WORK=/tmp BASE= bench/compare_input.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
paths=${2:-$here/../build/bench/input_paths}
rounds=${ROUNDS:-9}
mib=${SIZE_MIB:-256}
block=${BLOCK_KIB:-1024}
base=${BASE:-}
. "$here/timing.sh"
need_tools compare_input "$cli" "$paths" uuencode /usr/bin/time ${base:+"$base"}
make_work input
mkdir -p "$work/out"

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/made.bin"
uuencode "$work/made.bin" "r.bin" >"$work/made.uue"
# Written in 1 MiB pieces, as compare_peers.sh does (see there).
dd if="$work/made.uue" of="$work/r.uue" bs=1M status=none
rm -f "$work"/made.*
cat "$work/r.uue" >/dev/null

printf '%s\n' "machine: $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $mib MiB, blocks and windows of $block KiB; medians in seconds"
out=$work/out
for ((round = 1; round <= rounds; round++)); do
    # The two decodes take turns at going first.
    if [[ -n $base && $((round % 2)) == 0 ]]; then
        run base_decode "$out/r.bin" "$base" decode --output-dir "$out" "$work/r.uue"
    fi
    run tavrel_decode "$out/r.bin" "$cli" decode --output-dir "$out" "$work/r.uue"
    if [[ -n $base && $((round % 2)) == 1 ]]; then
        run base_decode "$out/r.bin" "$base" decode --output-dir "$out" "$work/r.uue"
    fi
    run cp_text "$out/copy.uue" cp "$work/r.uue" "$out/copy.uue"
    run read_blocks "$out/none" "$paths" read "$work/r.uue" "$block"
    run mapped_windows "$out/none" "$paths" windows "$work/r.uue" "$block"
    run mapped_whole "$out/none" "$paths" whole "$work/r.uue"
done
peak=$(/usr/bin/time -f '%M' "$cli" decode --output-dir "$out" "$work/r.uue" 2>&1 >/dev/null | tail -1)
rm -f "$out"/*

td=$(median "$work/times/tavrel_decode"); tc=$(median "$work/times/cp_text")
names="tavrel_decode${base:+ base_decode} cp_text read_blocks mapped_windows mapped_whole"
for name in $names; do
    printf '  %-15s %8.4f s   (%s)\n' "$name" "$(median "$work/times/$name")" "$(sort -n "$work/times/$name" | tr '\n' ' ')"
done
awk -v td="$td" -v tc="$tc" -v peak="$peak" 'BEGIN {
    printf "  decode at %.2fx the speed of cp of its text; peak memory %d KiB\n", tc / td, peak
}'
if [[ -n $base ]]; then
    awk -v td="$td" -v tb="$(median "$work/times/base_decode")" 'BEGIN {
        printf "  decode at %.2fx the speed of the BASE decode\n", tb / td
    }'
fi
