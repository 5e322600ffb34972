#!/usr/bin/env bash
# Long run, outside ./test: large and hostile inputs, with their figures.
#
#   tools/hostile_inputs.sh [FOLDER]     (default: $TMPDIR or /tmp)
#
# 1. a 5 GiB file holding one line without a line feed ("begin 644 aaa..."), decoded by
#    tavrel-cli (peak memory) and by cancel_probe with Cancel pressed after 1 s;
# 2. a 5 GiB sparse file (truncate -s 5G), the same two ways;
# 3. a 5 GiB round trip: a sparse file with random blocks at a few offsets, encoded and
#    decoded by tavrel-cli, compared with cmp; Cancel pressed 1 s into an encode of it.
# Peak memory is the maximum resident set size that /usr/bin/time -v reports. Needs about
# 13 GiB free in FOLDER; every file is removed afterwards, whatever happens.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. tools/setup.sh
ensure_packages >/dev/null

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target cancel_probe >/dev/null
cli=$top/build/src/cli/tavrel-cli
probe=$top/build/tools/cancel_probe

base=${1:-${TMPDIR:-/tmp}}
need_kib=$((13 * 1024 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "hostile_inputs: $base has $((free_kib / 1024 / 1024)) GiB free; 13 GiB are needed" >&2
    exit 1
fi
work=$(mktemp -d "$base/tavrel-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
five_gib=$((5 * 1024 * 1024 * 1024))
failures=0

# peak KIND COMMAND...: runs the command under /usr/bin/time -v; prints peak RSS and time.
peak() {
    local kind=$1
    shift
    local report=$work/time.txt
    local code=0
    /usr/bin/time -v "$@" >"$work/stdout.txt" 2>"$report" || code=$?
    local rss seconds
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
    seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
    printf '%-34s peak RSS %7s KiB  wall %9s  exit %s\n' "$kind" "$rss" "$seconds" "$code"
    sed 's/^/    /' "$work/stdout.txt" | head -5
}

# cancel KIND MODE FILE: presses Cancel after 1 s; the run must stop within a second.
cancel() {
    local kind=$1 mode=$2 file=$3
    local line
    line=$("$probe" "$mode" "$file" "$work/out" 1 | grep '^mode=')
    printf '%-34s %s\n' "$kind" "$line"
    local delay
    delay=$(sed -n 's/.*stop_delay_ms=\([0-9.]*\).*/\1/p' <<<"$line")
    if [ -z "$delay" ] || [ "$(awk -v d="$delay" 'BEGIN { print (d < 1000) }')" != 1 ]; then
        echo "    FAILED: Cancel was not seen within a second"
        failures=$((failures + 1))
    fi
    rm -rf "$work/out" && mkdir "$work/out"
}

echo "== 5 GiB in one line, no line feed"
line=$work/one-line.uue
{ printf 'begin 644 '; head -c $((five_gib - 10)) /dev/zero | tr '\0' 'a'; } >"$line"
peak "decode, whole" "$cli" decode --output-dir "$work/out" "$line"
cancel "decode, Cancel after 1 s" decode "$line"
rm -f "$line"

echo "== 5 GiB sparse file (zeros, no line feed)"
sparse=$work/sparse.uue
truncate -s 5G "$sparse"
peak "decode, whole" "$cli" decode --output-dir "$work/out" "$sparse"
cancel "decode, Cancel after 1 s" decode "$sparse"
rm -f "$sparse"

echo "== 5 GiB round trip"
data=$work/data.bin
truncate -s 5G "$data"
for offset_mib in 0 7 1000 2049 4095 5119; do
    dd if=/dev/urandom of="$data" bs=1M count=1 seek="$offset_mib" conv=notrunc status=none
done
# A last block of 1..44 bytes, so that the final line is a short one.
dd if=/dev/urandom of="$data" bs=1 count=17 seek=$((five_gib - 17)) conv=notrunc status=none
mkdir -p "$work/encoded" "$work/decoded"
peak "encode" "$cli" encode --output-dir "$work/encoded" "$data"
peak "decode" "$cli" decode --output-dir "$work/decoded" "$work/encoded/data.uue"
if cmp "$data" "$work/decoded/data.bin"; then
    echo "round trip: identical ($(stat -c %s "$data") bytes)"
else
    echo "round trip: MISMATCH"
    failures=$((failures + 1))
fi
rm -f "$work/decoded/data.bin"
cancel "encode, Cancel after 1 s" encode "$data"
cancel "decode, Cancel after 1 s" decode "$work/encoded/data.uue"

echo "failures: $failures"
[ $failures -eq 0 ]
