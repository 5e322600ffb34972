#!/usr/bin/env bash
# What reading the parts' evidence costs Decode Multipart: a random file in PARTS news posts
# numbered in their Subjects ("r.bin (17/300)") under random names, joined by
# `decode-multipart --sort` (which reads each part's first 64 KiB and last 4 KiB, then orders
# them) and by `decode-multipart` given them already in order, interleaved round by round. The
# difference is what the part order dialog spends before it shows, since the window reads the
# same evidence. Files in the page cache; prints the medians and their difference.
#
#   bench/part_order.sh [path/to/tavrel-cli]
#   ROUNDS=7 PARTS=300 PART_KIB=100 WORK=/tmp bench/part_order.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
parts=${PARTS:-300}
part_kib=${PART_KIB:-100}
. "$here/timing.sh"
need_tools part_order "$cli" shuf
make_work order
mkdir -p "$work/made" "$work/posts" "$work/out"
need_space part_order $((parts * part_kib * 3 / 1024 + 16))

machine_line
printf '%s\n' "tavrel-cli: $cli ($("$cli" --version)); $parts posts of $part_kib K; $rounds rounds; medians in seconds"

# The classic text in PARTS pieces of whole lines, each a post under a random name.
head -c $((parts * part_kib * 1024 * 45 / 62)) /dev/urandom >"$work/r.bin"
"$cli" encode --output-dir "$work/made" "$work/r.bin" >/dev/null
lines=$(wc -l <"$work/made/r.uue")
per=$(((lines + parts - 1) / parts))
split -d -a 4 -l "$per" "$work/made/r.uue" "$work/made/piece."
ordered=()
number=0
for piece in "$work"/made/piece.*; do
    number=$((number + 1))
    name="$work/posts/$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')@news.eml"
    { printf 'From: poster\nSubject: r.bin (%d/%d)\n\n' "$number" "$parts"; cat "$piece"; } >"$name"
    ordered+=("$name")
done
rm -rf "$work/made"
mapfile -t shuffled < <(printf '%s\n' "${ordered[@]}" | shuf)
cat "${ordered[@]}" >/dev/null # into the page cache

for ((round = 1; round <= rounds; round++)); do
    run sorted "$work/out/r.bin" "$cli" decode-multipart -q --sort --output-dir "$work/out" "${shuffled[@]}"
    cmp -s "$work/out/r.bin" "$work/r.bin" || { echo "part_order: the sorted join differs" >&2; exit 1; }
    run given "$work/out/r.bin" "$cli" decode-multipart -q --output-dir "$work/out" "${ordered[@]}"
done

ts=$(median "$work/times/sorted")
tg=$(median "$work/times/given")
awk -v ts="$ts" -v tg="$tg" -v n="$number" 'BEGIN {
    printf "  decode-multipart --sort, shuffled   %8.4f s\n", ts
    printf "  decode-multipart, given in order    %8.4f s\n", tg
    printf "  evidence of %d parts read and ordered: %.4f s\n", n, ts - tg
}'
