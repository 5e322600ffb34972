#!/usr/bin/env bash
# Times tavrel-cli on a saved mail holding one large base64 attachment (76-character lines, as
# mail programs write them) against the same base64 lines as a begin-base64 section, and
# against UUDeview (an independent peer that reads MIME) on the mail; then the peak memory of
# decoding that mail and a large mailbox of many messages. The commands run interleaved, round
# by round; before each, its earlier output is removed and all dirty data written back
# (untimed). Prints the median wall times, the ratios the goals name (the mail within 1.3x of
# the section, far ahead of UUDeview) and the peaks (under 32 MiB for any mail or mailbox).
#
#   bench/compare_mail.sh [path/to/tavrel-cli]
#   ROUNDS=7 SIZE_MIB=256 MBOX_MIB=1024 MBOX_MESSAGES=10000 WORK=/tmp bench/compare_mail.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-7}
mib=${SIZE_MIB:-256}
mbox_mib=${MBOX_MIB:-1024}
messages=${MBOX_MESSAGES:-10000}
. "$here/timing.sh"
need_tools compare_mail "$cli" base64 uudeview /usr/bin/time
make_work mail
need_space compare_mail $((mib * 4 + mbox_mib * 3))
mkdir -p "$work/out" "$work/peer"

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/data.bin"
base64 -w 76 "$work/data.bin" >"$work/lines.b64"
{
    printf 'From: a@example.com\nTo: b@example.com\nSubject: the data\nMIME-Version: 1.0\n'
    printf 'Content-Type: multipart/mixed; boundary="=_b1"\n\nA message in MIME form.\n\n--=_b1\n'
    printf 'Content-Type: text/plain; charset=us-ascii\n\nThe data is attached.\n\n--=_b1\n'
    printf 'Content-Type: application/octet-stream; name="data.bin"\n'
    printf 'Content-Disposition: attachment; filename="data.bin"\n'
    printf 'Content-Transfer-Encoding: base64\n\n'
    cat "$work/lines.b64"
    printf '\n--=_b1--\n'
} >"$work/mail.eml"
{
    printf 'begin-base64 644 data.bin\n'
    cat "$work/lines.b64"
    printf '====\n'
} >"$work/section.b64"
rm -f "$work/lines.b64"

cat "$work/mail.eml" "$work/section.b64" >/dev/null

machine_line
printf '%s\n' "tavrel-cli: $cli; $mib MiB attachment; $rounds rounds; medians in seconds"
for ((round = 1; round <= rounds; round++)); do
    run mail "$work/out/data.bin" "$cli" decode -q --output-dir "$work/out" "$work/mail.eml"
    run section "$work/out/data.bin" "$cli" decode -q --output-dir "$work/out" "$work/section.b64"
    run uudeview "$work/peer/data.bin" uudeview -i -o -q -p "$work/peer/" "$work/mail.eml"
done
cmp -s "$work/out/data.bin" "$work/data.bin" || { echo "compare_mail: decode differs" >&2; exit 1; }
cmp -s "$work/peer/data.bin" "$work/data.bin" || { echo "compare_mail: uudeview differs" >&2; exit 1; }
tm=$(median "$work/times/mail"); ts=$(median "$work/times/section"); tu=$(median "$work/times/uudeview")
printf 'mail    %.3f  section %.3f  ratio %.2fx (goal: at most 1.3x)\n' "$tm" "$ts" "$(echo "$tm $ts" | awk '{ print $1 / $2 }')"
printf 'mail    %.3f  uudeview %.3f  ratio %.1fx\n' "$tm" "$tu" "$(echo "$tu $tm" | awk '{ print $1 / $2 }')"

rm -f "$work/out/data.bin"
sync
printf 'peak memory: mail %s KiB\n' "$(peak mail "$cli" decode -q --output-dir "$work/out" "$work/mail.eml")"
rm -rf "$work/out" "$work/peer" "$work/data.bin" "$work/section.b64" && mkdir -p "$work/out"

# The mailbox: MBOX_MESSAGES messages of about the same size, each with a base64 attachment
# of its own name.
per=$((mbox_mib * 1024 * 1024 / messages * 3 / 4 / 57 * 57))
head -c "$per" /dev/urandom | base64 -w 76 >"$work/one.b64"
for ((m = 0; m < messages; m++)); do
    printf 'From a@example.com Thu Dec 17 22:00:00 2026\nMIME-Version: 1.0\n'
    printf 'Content-Type: multipart/mixed; boundary="b%d"\n\n--b%d\n' "$m" "$m"
    printf 'Content-Type: application/octet-stream; name="m%05d.bin"\n' "$m"
    printf 'Content-Transfer-Encoding: base64\n\n'
    cat "$work/one.b64"
    printf '\n--b%d--\n\n' "$m"
done >"$work/box.mbox"
rm -f "$work/one.b64"
sync
box_mib=$(($(stat -c %s "$work/box.mbox") / 1024 / 1024))
printf 'peak memory: mailbox of %d MiB, %d messages %s KiB\n' "$box_mib" "$messages" \
    "$(peak mbox "$cli" decode -q --output-dir "$work/out" "$work/box.mbox")"
made=$(find "$work/out" -type f | wc -l)
[ "$made" -eq "$messages" ] || { echo "compare_mail: $made files from the mailbox" >&2; exit 1; }
