# Shared by the comparison scripts: source it first, then make the work folder with make_work.

# need_tools SCRIPT TOOL...: stops with a message naming SCRIPT when a TOOL is not found.
need_tools() {
    local script=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$script: $tool not found" >&2; exit 1; }
    done
}

# make_work NAME: a fresh folder $work under $WORK (default /tmp), with $work/times, removed
# when the script exits.
make_work() {
    work=$(mktemp -d "${WORK:-/tmp}/tavrel-$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/times"
}

# need_space SCRIPT MIB: stops with a message naming SCRIPT when $work has less than MIB MiB free.
need_space() {
    local free_mib
    free_mib=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
    if [ "$free_mib" -lt "$2" ]; then
        echo "$1: $2 MiB needed in $work, $free_mib MiB free" >&2
        exit 1
    fi
}

# machine_line: the machine's cores and processor, and its load now.
machine_line() {
    printf '%s\n' "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# peak NAME COMMAND...: the maximum resident set size in KiB of one run of COMMAND.
peak() {
    local name=$1
    shift
    /usr/bin/time -f '%M' -o "$work/peak.$name" "$@" >/dev/null
    cat "$work/peak.$name"
}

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
