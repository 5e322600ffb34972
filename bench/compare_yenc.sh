#!/usr/bin/env bash
# Times the decode of a yEnc text against the decode of a classic text of the same bytes, and
# against UUDeview (uudeview, an independent peer) on the same yEnc text. A random file is
# encoded once each way (the yEnc text by `uuenview -y`, or by `tavrel-cli encode --yenc` with
# YENC_BY=tavrel), and the three decodes run interleaved, round by round. Before each run the
# earlier output is removed and all dirty data written back (untimed). Prints the median wall
# time of each and their ratios, and checks every output against the file.
#
#   bench/compare_yenc.sh [path/to/tavrel-cli]
#   ROUNDS=7 SIZE_MIB=256 WORK=/tmp YENC_BY=uuenview bench/compare_yenc.sh
#   TAVREL_CODEC=ssse3 bench/compare_yenc.sh      # any path by name: scalar, ssse3, avx2, avx512
#   BASE=path/to/another/tavrel-cli bench/compare_yenc.sh
#   PEER=no bench/compare_yenc.sh                 # without uudeview: more rounds in less time
# BASE (a build of an earlier commit) adds its decode of the yEnc text to every round, so that a
# change is measured against what it replaces under the same load.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
mib=${SIZE_MIB:-256}
yenc_by=${YENC_BY:-uuenview}
base=${BASE:-}
peer=${PEER:-yes}
. "$here/timing.sh"
need_tools compare_yenc "$cli" uuenview ${base:+"$base"}
[ "$peer" = no ] || need_tools compare_yenc uudeview
make_work yenc
mkdir -p "$work/text" "$work/out-yenc" "$work/out-uu" "$work/out-peer"
# The file, two texts, three outputs.
need_space compare_yenc $((mib * 7))

machine_line
printf '%s\n' "tavrel-cli: $cli ($("$cli" --version)); $mib MiB file; yEnc by $yenc_by; $rounds rounds; medians in seconds"

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/r.bin"
mkdir -p "$work/made"
"$cli" encode --output-dir "$work/made" "$work/r.bin" >/dev/null
if [ "$yenc_by" = tavrel ]; then
    "$cli" encode --yenc --output-dir "$work/made" "$work/r.bin" >/dev/null
else
    (cd "$work" && uuenview -y r.bin >"$work/made/r.yenc")
fi
# Both texts are written again in 1 MiB writes, as compare_peers.sh does: how a file was
# written decides the size of its pieces in the page cache, and reading small pieces costs more.
dd if="$work/made/r.uue" of="$work/text/r.uue" bs=1M status=none
dd if="$work/made/r.yenc" of="$work/text/r.yenc" bs=1M status=none
rm -rf "$work/made"
echo "texts: classic $(stat -c %s "$work/text/r.uue") bytes, yEnc $(stat -c %s "$work/text/r.yenc") bytes"
cat "$work/r.bin" "$work"/text/* >/dev/null # into the page cache

for ((round = 1; round <= rounds; round++)); do
    run yenc "$work/out-yenc/r.bin" "$cli" decode --output-dir "$work/out-yenc" "$work/text/r.yenc"
    run uu "$work/out-uu/r.bin" "$cli" decode --output-dir "$work/out-uu" "$work/text/r.uue"
    if [[ -n $base ]]; then
        run base "$work/out-yenc/r.bin" "$base" decode --output-dir "$work/out-yenc" "$work/text/r.yenc"
    fi
    if [ "$peer" != no ]; then
        run peer "$work/out-peer/r.bin" uudeview -i -o -q -p "$work/out-peer/" "$work/text/r.yenc"
    fi
done
outs="out-yenc out-uu"
[ "$peer" = no ] || outs+=" out-peer"
for out in $outs; do
    cmp -s "$work/$out/r.bin" "$work/r.bin" || { echo "compare_yenc: $out/r.bin differs" >&2; exit 1; }
done

ty=$(median "$work/times/yenc")
tu=$(median "$work/times/uu")
awk -v ty="$ty" -v tu="$tu" 'BEGIN {
    printf "  tavrel-cli decode, yEnc     %8.4f s   %4.2fx the classic decode\n", ty, ty / tu
    printf "  tavrel-cli decode, classic  %8.4f s\n", tu
}'
if [ "$peer" != no ]; then
    awk -v ty="$ty" -v tp="$(median "$work/times/peer")" 'BEGIN {
        printf "  uudeview, yEnc              %8.4f s   %4.1fx the yEnc decode\n", tp, tp / ty
    }'
fi
if [[ -n $base ]]; then
    awk -v ty="$ty" -v tb="$(median "$work/times/base")" 'BEGIN {
        printf "  BASE decode, yEnc           %8.4f s   the yEnc decode at %.2fx its speed\n", tb, tb / ty
    }'
fi
peer_times=
[ "$peer" = no ] || peer_times=$work/times/peer
echo "  rounds (yEnc, classic${peer_times:+, uudeview}${base:+, BASE}):"
paste "$work/times/yenc" "$work/times/uu" ${peer_times:+"$peer_times"} ${base:+"$work/times/base"} | sed 's/^/    /'
