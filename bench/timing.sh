# Shared by the comparison scripts (source it after setting $work, with $work/times made).

# run NAME OUTPUT COMMAND...: removes OUTPUT and writes back all dirty data (untimed), so that
# every command starts from the same state of the page cache, then times one run of COMMAND
# and appends its seconds to $work/times/NAME.
run() {
    local name=$1
    rm -f "$2"
    sync
    shift 2
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" >/dev/null
    t1=$EPOCHREALTIME
    echo "$t0 $t1" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$work/times/$name"
}

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
