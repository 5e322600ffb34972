#!/usr/bin/env bash
# The first start from a fresh clone, with the packages already installed: the time from
# `./run` to the main window on the screen, and from `./run --version` to the end of its
# line. Each start is made in a clone of its own with nothing built (a clone of the
# repository's committed HEAD); the two alternate round by round.
#
#   bench/first_start.sh            # ROUNDS=3 by default
#
# The window is shown on a private X server (Xvfb) and found with xdotool; ./test installs
# both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-3}
work=$(mktemp -d)
xvfb_pid=""
window_pid=""
cleanup() {
    [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/times"
. "$top/bench/timing.sh"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

fresh_clone() {
    rm -rf "$work/clone"
    git clone -q "$top" "$work/clone"
    sync
}

for round in $(seq "$rounds"); do
    fresh_clone
    t0=$EPOCHREALTIME
    (cd "$work/clone" && DISPLAY=$display QT_QPA_PLATFORM=xcb exec ./run >"$work/window.log" 2>&1) &
    window_pid=$!
    if ! DISPLAY=$display timeout 900 xdotool search --sync --onlyvisible --name '^Tavrel$' \
        >/dev/null; then
        echo "round $round: no window appeared; ./run said:" >&2
        cat "$work/window.log" >&2
        exit 1
    fi
    t1=$EPOCHREALTIME
    kill "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
    window_pid=""
    echo "$t0 $t1" | awk '{ printf "%.2f\n", $2 - $1 }' >>"$work/times/window"

    fresh_clone
    t0=$EPOCHREALTIME
    (cd "$work/clone" && ./run --version >/dev/null 2>&1)
    t1=$EPOCHREALTIME
    echo "$t0 $t1" | awk '{ printf "%.2f\n", $2 - $1 }' >>"$work/times/cli"
    echo "round $round: window $(tail -1 "$work/times/window") s, tavrel-cli" \
        "$(tail -1 "$work/times/cli") s (load average $(cut -d' ' -f1 /proc/loadavg))"
done
echo "median: window $(median "$work/times/window") s, tavrel-cli $(median "$work/times/cli") s" \
    "over $rounds rounds"
