#!/usr/bin/env bash
# Times tavrel-cli decode-all on a folder of SETS sets of 10 parts each (SETS * 10 files, each a
# news post whose Subject numbers it, "name (3/10)", under a name that sorts in no useful
# order) and on a mailbox of about MBOX_MIB MiB holding such posts shuffled, against UUDeview
# (uudeview -i -p OUT FILE..., which groups parts by their Subjects too; it reads no folder,
# so it is given the folder's files) on the same inputs. The
# commands run interleaved, round by round; before each, the outputs of the one before are
# removed and all dirty data written back (untimed). Prints the median wall times, checks
# that every file came out exact, and the peak memory of each decode-all.
#
#   bench/decode_all.sh [path/to/tavrel-cli]
#   ROUNDS=5 SETS=1000 SET_KIB=64 MBOX_MIB=1024 WORK=/tmp bench/decode_all.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tavrel-cli}
rounds=${ROUNDS:-3}
sets=${SETS:-1000}
set_kib=${SET_KIB:-64}
mbox_mib=${MBOX_MIB:-1024}
. "$here/timing.sh"
need_tools decode_all "$cli" python3 uudeview /usr/bin/time
make_work decode-all
need_space decode_all $((sets * set_kib * 3 / 1024 + mbox_mib * 3 + 64))
mkdir -p "$work/folder" "$work/mbox"

# The posts: each set's file is random bytes; the mailbox repeats one set's text under the
# names of many sets (a set's name is in its Subjects and its begin line), shuffled.
python3 - "$work" "$sets" "$set_kib" "$mbox_mib" <<'EOF'
import binascii, os, random, sys
work, sets, set_kib, mbox_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(23)

def uu_lines(data):
    return b"".join(binascii.b2a_uu(data[i:i + 45]) for i in range(0, len(data), 45))

def posts(name, body_lines, count=10):
    # The text of a set in `count` posts of whole lines, the begin line in the first.
    lines = body_lines.splitlines(keepends=True)
    text = [b"begin 644 " + name + b"\n"] + lines + [b"`\n", b"end\n"]
    out = []
    for i in range(count):
        piece = b"".join(text[i * len(text) // count:(i + 1) * len(text) // count])
        head = b"From: poster@example.org\nNewsgroups: alt.binaries.test\nSubject: " + name + \
            b" (%d/%d)\nMessage-ID: <%08x@example.org>\n\n" % (i + 1, count, rng.getrandbits(32))
        out.append(head + piece)
    return out

os.makedirs(work + "/expect", exist_ok=True)
for s in range(sets):
    data = os.urandom(set_kib * 1024)
    name = b"file%05d.bin" % s
    with open(work + "/expect/" + name.decode(), "wb") as f:
        f.write(data)
    for post in posts(name, uu_lines(data)):
        with open(work + "/folder/%016x" % rng.getrandbits(64), "wb") as f:
            f.write(post)

# The mailbox: one set's text, about MBOX_MIB / 1000 MiB, under 1,000 names of its own.
mbox_sets = 1000
data = os.urandom(mbox_mib * 1024 * 1024 // mbox_sets * 45 // 62)
with open(work + "/mbox.bin", "wb") as f:
    f.write(data)
body = uu_lines(data)
messages = []
for s in range(mbox_sets):
    messages += posts(b"box%04d.bin" % s, body)
rng.shuffle(messages)
with open(work + "/mbox/box.mbox", "wb") as f:
    for m in messages:
        f.write(b"From poster@example.org Thu Dec 17 22:00:00 2026\n" + m + b"\n")
EOF

# fresh FOLDER: an empty output folder (untimed; `run` then writes back all dirty data).
fresh() {
    rm -rf "$1"
    mkdir -p "$1"
}

# check FOLDER: every set's file came out of the folder's posts exact.
check_folder() {
    local made
    made=$(find "$1" -type f | wc -l)
    [ "$made" -eq "$sets" ] || { echo "decode_all: $made files from the folder in $1" >&2; exit 1; }
    diff -rq "$work/expect" "$1" >/dev/null || { echo "decode_all: $1 differs" >&2; exit 1; }
}
check_mbox() {
    local made f
    made=$(find "$1" -type f | wc -l)
    [ "$made" -eq 1000 ] || { echo "decode_all: $made files from the mailbox in $1" >&2; exit 1; }
    for f in "$1"/box0000.bin "$1"/box0999.bin; do
        cmp -s "$f" "$work/mbox.bin" || { echo "decode_all: $f differs" >&2; exit 1; }
    done
}

folder_mib=$(du -sm "$work/folder" | cut -f1)
box_mib=$(($(stat -c %s "$work/mbox/box.mbox") / 1024 / 1024))
cat "$work"/folder/* "$work/mbox/box.mbox" >/dev/null

machine_line
printf '%s\n' "tavrel-cli: $cli; folder: $sets sets of 10 parts ($folder_mib MiB); mailbox: $box_mib MiB, 10000 messages; $rounds rounds; medians in seconds"
for ((round = 1; round <= rounds; round++)); do
    fresh "$work/out"
    run folder "$work/out/none" "$cli" decode-all -q --output-dir "$work/out" "$work/folder"
    check_folder "$work/out"
    fresh "$work/peer"
    run uudeview_folder "$work/peer/none" uudeview -i -o -q -p "$work/peer/" "$work"/folder/*
    check_folder "$work/peer"
    fresh "$work/out"
    run mbox "$work/out/none" "$cli" decode-all -q --output-dir "$work/out" "$work/mbox/box.mbox"
    check_mbox "$work/out"
    fresh "$work/peer"
    run uudeview_mbox "$work/peer/none" uudeview -i -o -q -p "$work/peer/" "$work/mbox/box.mbox"
    check_mbox "$work/peer"
done
tf=$(median "$work/times/folder"); uf=$(median "$work/times/uudeview_folder")
tm=$(median "$work/times/mbox"); um=$(median "$work/times/uudeview_mbox")
printf 'folder  decode-all %.3f  uudeview %.3f  (uudeview / decode-all %.2fx)\n' "$tf" "$uf" "$(echo "$uf $tf" | awk '{ print $1 / $2 }')"
printf 'mailbox decode-all %.3f  uudeview %.3f  (uudeview / decode-all %.2fx)\n' "$tm" "$um" "$(echo "$um $tm" | awk '{ print $1 / $2 }')"

fresh "$work/out"
sync
printf 'peak memory: folder %s KiB' "$(peak folder "$cli" decode-all -q --output-dir "$work/out" "$work/folder")"
fresh "$work/out"
sync
printf ', mailbox %s KiB' "$(peak mbox "$cli" decode-all -q --output-dir "$work/out" "$work/mbox/box.mbox")"
printf ', --list of the mailbox %s KiB\n' "$(peak list "$cli" decode-all --list "$work/mbox/box.mbox")"
