#!/usr/bin/env bash
# Times tavrel-cli on base64 sections against GNU sharutils `uuencode -m` and `uudecode`, on a
# random file held in the page cache, as compare_peers.sh does for the classic form: the four
# commands run interleaved, round by round; before each, its earlier output is removed and
# all dirty data written back (untimed). Prints the median wall times and the ratios the
# speed targets name (encode: tavrel at least 5x GNU; decode: at least 6x).
#
#   bench/compare_base64.sh [path/to/tavrel-cli]
#   ROUNDS=7 SIZE_MIB=256 WORK=/tmp bench/compare_base64.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
mib=${SIZE_MIB:-256}
. "$here/timing.sh"
need_tools compare_base64 "$cli" uuencode uudecode
make_work b64
mkdir -p "$work/out"

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/made.bin"
dd if="$work/made.bin" of="$work/data.bin" bs=1M status=none
uuencode -m "$work/data.bin" data.bin >"$work/made.b64"
dd if="$work/made.b64" of="$work/data.b64" bs=1M status=none
rm -f "$work"/made.*
cat "$work/data.bin" "$work/data.b64" >/dev/null

machine_line
printf '%s\n' "tavrel-cli: $cli; $mib MiB; $rounds rounds; medians in seconds"
for ((round = 1; round <= rounds; round++)); do
    run tavrel_encode "$work/out/data.uue" "$cli" encode -q --base64 -o "$work/out/data.uue" "$work/data.bin"
    run gnu_encode "$work/out/gnu.b64" sh -c 'uuencode -m "$1" data.bin >"$2"' - "$work/data.bin" "$work/out/gnu.b64"
    run tavrel_decode "$work/out/data.bin" "$cli" decode -q --output-dir "$work/out" "$work/data.b64"
    run gnu_decode "$work/out/gnu.bin" uudecode -o "$work/out/gnu.bin" "$work/data.b64"
done
cmp -s "$work/out/data.uue" "$work/out/gnu.b64" || { echo "compare_base64: texts differ" >&2; exit 1; }
cmp -s "$work/out/data.bin" "$work/data.bin" || { echo "compare_base64: decode differs" >&2; exit 1; }
te=$(median "$work/times/tavrel_encode"); ge=$(median "$work/times/gnu_encode")
td=$(median "$work/times/tavrel_decode"); gd=$(median "$work/times/gnu_decode")
printf 'encode  tavrel %.3f  GNU uuencode -m %.3f  ratio %.1fx\n' "$te" "$ge" "$(echo "$ge $te" | awk '{ print $1 / $2 }')"
printf 'decode  tavrel %.3f  GNU uudecode    %.3f  ratio %.1fx\n' "$td" "$gd" "$(echo "$gd $td" | awk '{ print $1 / $2 }')"
