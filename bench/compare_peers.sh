#!/usr/bin/env bash
# Times tavrel-cli encode and decode against GNU sharutils uuencode/uudecode and cp, on random
# files held in the page cache. The commands of one size run interleaved, round by round, so
# that every command sees the same machine; before each, its earlier output is removed and all
# dirty data written back (untimed), so that every command writes a fresh file from the same
# state of the page cache. Prints the median wall time of
# each command, the ratios the speed targets name, and the peak memory of one extra run
# (maximum resident set size from /usr/bin/time -v).
#
#   bench/compare_peers.sh [path/to/tavrel-cli]
#   ROUNDS=7 SIZES_MIB="1 64 256" WORK=/tmp bench/compare_peers.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
sizes=${SIZES_MIB:-1 64 256}
. "$here/timing.sh"
need_tools compare_peers "$cli" uuencode uudecode /usr/bin/time python3
make_work peers
mkdir -p "$work/out"
need_mib=0
for s in $sizes; do need_mib=$((need_mib + s * 7)); done
need_space compare_peers "$need_mib"

machine_line
printf '%s\n' "tavrel-cli: $cli ($("$cli" --version)); codec: ${TAVREL_CODEC:-automatic}; $rounds rounds; medians in seconds"
echo

for mib in $sizes; do
    in=$work/r$mib.bin
    mkdir -p "$work/crlf"
    head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/made.bin"
    uuencode "$work/made.bin" "r$mib.bin" >"$work/made.uue"
    # The same text with CR LF line ends.
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d.replace(b"\n", b"\r\n"))' \
        "$work/made.uue" "$work/made.crlf"
    # Each input is written again in 1 MiB writes: how a file was written decides the size of
    # its pieces in the page cache, and reading small pieces costs measurably more.
    dd if="$work/made.bin" of="$in" bs=1M status=none
    dd if="$work/made.uue" of="$work/r$mib.uue" bs=1M status=none
    dd if="$work/made.crlf" of="$work/crlf/r$mib.uue" bs=1M status=none
    rm -f "$work"/made.*
    cat "$in" "$work/r$mib.uue" "$work/crlf/r$mib.uue" >/dev/null # into the page cache
    rm -rf "$work/times"
    mkdir -p "$work/times"

    uue=$work/r$mib.uue
    out=$work/out
    for ((round = 1; round <= rounds; round++)); do
        run tavrel_encode "$out/r$mib.uue" "$cli" encode --output-dir "$out" "$in"
        run gnu_uuencode "$out/g.uue" sh -c 'exec uuencode "$1" "$2" >"$3"' - "$in" "r$mib.bin" "$out/g.uue"
        run cp_input "$out/copy.bin" cp "$in" "$out/copy.bin"
        run tavrel_decode "$out/r$mib.bin" "$cli" decode --output-dir "$out" "$uue"
        run gnu_uudecode "$out/g.bin" uudecode -o "$out/g.bin" "$uue"
        run cp_text "$out/copy.uue" cp "$uue" "$out/copy.uue"
        run tavrel_decode_crlf "$out/r$mib.bin" "$cli" decode --output-dir "$out" "$work/crlf/r$mib.uue"
        run gnu_uudecode_crlf "$out/g.bin" uudecode -o "$out/g.bin" "$work/crlf/r$mib.uue"
    done
    cmp -s "$out/r$mib.uue" "$out/g.uue" || { echo "compare_peers: encoded texts differ" >&2; exit 1; }
    cmp -s "$out/r$mib.bin" "$in" || { echo "compare_peers: decoded file differs" >&2; exit 1; }

    rm -f "$out"/*
    m_enc=$(peak tavrel_encode "$cli" encode --output-dir "$out" "$in")
    m_genc=$(peak gnu_uuencode sh -c 'exec uuencode "$1" "$2" >"$3"' - "$in" "r$mib.bin" "$out/g.uue")
    m_dec=$(peak tavrel_decode "$cli" decode --output-dir "$out" "$uue")
    m_gdec=$(peak gnu_uudecode uudecode -o "$out/g.bin" "$uue")
    rm -f "$out"/*

    te=$(median "$work/times/tavrel_encode"); tge=$(median "$work/times/gnu_uuencode"); tci=$(median "$work/times/cp_input")
    td=$(median "$work/times/tavrel_decode"); tgd=$(median "$work/times/gnu_uudecode"); tct=$(median "$work/times/cp_text")
    tdc=$(median "$work/times/tavrel_decode_crlf"); tgdc=$(median "$work/times/gnu_uudecode_crlf")
    awk -v mib="$mib" -v te="$te" -v tge="$tge" -v tci="$tci" -v td="$td" -v tgd="$tgd" -v tct="$tct" -v tdc="$tdc" -v tgdc="$tgdc" \
        -v me="$m_enc" -v mge="$m_genc" -v md="$m_dec" -v mgd="$m_gdec" 'BEGIN {
        printf "%d MiB file\n", mib
        printf "  encode  tavrel %8.4f s  GNU %8.4f s  cp %8.4f s   %5.1fx GNU  %4.2fx cp   peak %6d KiB (GNU %d)\n", te, tge, tci, tge / te, tci / te, me, mge
        printf "  decode  tavrel %8.4f s  GNU %8.4f s  cp %8.4f s   %5.1fx GNU  %4.2fx cp   peak %6d KiB (GNU %d)\n", td, tgd, tct, tgd / td, tct / td, md, mgd
        printf "  CR LF   tavrel %8.4f s  GNU %8.4f s                   %5.1fx GNU  %4.2fx the LF speed\n", tdc, tgdc, tgdc / tdc, td / tdc
    }'
    rm -f "$in" "$uue" "$work/crlf/r$mib.uue"
done
