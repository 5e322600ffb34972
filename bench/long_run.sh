#!/usr/bin/env bash
# Round-trips a 5 GiB sparse file through tavrel-cli encode and decode and reports the time
# and peak memory of each step (/usr/bin/time -v), then checks the text's size and the decoded
# bytes. Needs about 13 GiB free (the text is about 6.9 GiB, the decoded file 5 GiB, written
# out in full); everything is deleted afterwards. Not part of ./test.
#
#   bench/long_run.sh [path/to/tavrel-cli]
#   SIZE=5G WORK=/tmp bench/long_run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
size=${SIZE:-5G}
base=${WORK:-/tmp}

bytes=$(numfmt --from=iec "$size")
lines=$(((bytes + 44) / 45))
last=$((bytes % 45))
# begin line ("begin 644 sparse.bin\n"), full lines, a short last line, the end lines.
text_bytes=$((21 + (bytes / 45) * 62 + (last > 0 ? 2 + 4 * ((last + 2) / 3) : 0) + 6))
need_kib=$(((text_bytes + bytes) / 1024 + 1024 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
echo "free in $base: $((free_kib / 1024 / 1024)) GiB; needed: $((need_kib / 1024 / 1024)) GiB"
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "long_run: not enough free space in $base" >&2
    exit 1
fi

work=$(mktemp -d "$base/tavrel-long.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
truncate -s "$size" "$work/sparse.bin"
echo "input: $work/sparse.bin, $bytes bytes ($lines body lines)"

step() {
    local label=$1
    shift
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
    awk -v label="$label" -F': ' '
        /Elapsed \(wall clock\)/ { wall = $2 }
        /User time/ { user = $2 }
        /System time/ { sys = $2 }
        /Maximum resident set size/ { rss = $2 }
        END { printf "%-7s wall %s  user %s s  system %s s  peak %d KiB\n", label, wall, user, sys, rss }
    ' "$work/time.txt"
}

step encode "$cli" encode --output-dir "$work" "$work/sparse.bin"
actual=$(stat -c %s "$work/sparse.uue")
echo "text: $actual bytes (expected $text_bytes)"
[ "$actual" -eq "$text_bytes" ] || { echo "long_run: the text has the wrong size" >&2; exit 1; }

step decode "$cli" decode --output-dir "$work/out" "$work/sparse.uue"
rm -f "$work/sparse.uue"
cmp "$work/sparse.bin" "$work/out/sparse.bin" && echo "decoded file: identical to the input"
