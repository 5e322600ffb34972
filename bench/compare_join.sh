#!/usr/bin/env bash
# Times Decode Multipart against a plain decode of the same text: a random file is encoded once
# as one text and once in parts (tavrel-cli encode --part-size), and `decode-multipart` of the
# parts runs interleaved, round by round, with `decode` of the single text. Before each run the
# earlier output is removed and all dirty data written back (untimed). Prints the median wall
# time of each, their ratio, and the peak memory of one extra run of each (maximum resident set
# size from /usr/bin/time).
#
#   bench/compare_join.sh [path/to/tavrel-cli]
#   ROUNDS=7 SIZE_MIB=256 PART_MIB=16 WORK=/tmp bench/compare_join.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
mib=${SIZE_MIB:-256}
part_mib=${PART_MIB:-16}
. "$here/timing.sh"
need_tools compare_join "$cli" /usr/bin/time
make_work join
mkdir -p "$work/single" "$work/parts" "$work/out"
# The file, the text twice over (one file, and parts), and the output.
need_space compare_join $((mib * 4))

machine_line
printf '%s\n' "tavrel-cli: $cli ($("$cli" --version)); $mib MiB file, $part_mib MiB parts; $rounds rounds; medians in seconds"

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/r.bin"
mkdir -p "$work/made"
"$cli" encode --output-dir "$work/made" "$work/r.bin" >/dev/null
"$cli" encode --part-size $((part_mib * 1024)) --output-dir "$work/made" "$work/r.bin" >/dev/null
# Every text is written again in 1 MiB writes, as compare_peers.sh does: how a file was written
# decides the size of its pieces in the page cache, and reading small pieces costs more.
dd if="$work/made/r.uue" of="$work/single/r.uue" bs=1M status=none
for part in "$work"/made/r[0-9]*.uue; do
    dd if="$part" of="$work/parts/$(basename "$part")" bs=1M status=none
done
rm -rf "$work/made"
parts=("$work"/parts/r*.uue)
echo "text: $(stat -c %s "$work/single/r.uue") bytes; ${#parts[@]} parts"
cat "$work/r.bin" "$work/single/r.uue" "${parts[@]}" >/dev/null # into the page cache

for ((round = 1; round <= rounds; round++)); do
    run decode "$work/out/r.bin" "$cli" decode --output-dir "$work/out" "$work/single/r.uue"
    run join "$work/out/r.bin" "$cli" decode-multipart --output-dir "$work/out" "${parts[@]}"
done
cmp -s "$work/out/r.bin" "$work/r.bin" || { echo "compare_join: joined file differs" >&2; exit 1; }

rm -f "$work/out/r.bin"
m_decode=$(peak decode "$cli" decode --output-dir "$work/out" "$work/single/r.uue")
rm -f "$work/out/r.bin"
m_join=$(peak join "$cli" decode-multipart --output-dir "$work/out" "${parts[@]}")

td=$(median "$work/times/decode")
tj=$(median "$work/times/join")
awk -v td="$td" -v tj="$tj" -v md="$m_decode" -v mj="$m_join" 'BEGIN {
    printf "  decode of the single text   %8.4f s   peak %6d KiB\n", td, md
    printf "  decode-multipart, the parts %8.4f s   peak %6d KiB   %4.2fx the single decode\n", tj, mj, tj / td
}'
echo "  rounds (decode, join):"
paste "$work/times/decode" "$work/times/join" | sed 's/^/    /'
