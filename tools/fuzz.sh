#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-san/, the sanitized build ./test makes) and
# runs each of them, as many at once as there are processors.
#
#   tools/fuzz.sh --runs N [TARGET...]     N executions each, fixed seed, fresh corpus (./test)
#   tools/fuzz.sh --time SECONDS [TARGET...]  that long each; the corpus grows in
#                                             build-san/corpus/TARGET across runs
#
# Seeds: fuzz/seeds/TARGET, fuzz/regressions/TARGET, and for the targets that read texts the
# shared corpus of foreign inputs (read where it lies, never copied). Findings are written to
# build-san/findings/TARGET/. Prints executions and findings per target; exits 1 on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh

mode=${1:-}
amount=${2:-}
if [[ ( $mode != --runs && $mode != --time ) || ! $amount =~ ^[0-9]+$ ]]; then
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decode_run line_reader line_codec base64_codec yenc_codec round_trip
                                  mail_header message_scanner set_finder)

corpus_dir=$(cd .. && pwd)/shared/corpus
if [ ! -d "$corpus_dir" ]; then
    echo "fuzz.sh: the shared corpus is not at $corpus_dir; the targets that read texts need it" >&2
    exit 1
fi
build=build-san
configure_sanitized "$build"
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -- -j"$(nproc)" | grep -v '^\[' || true

# run_target TARGET: runs one target and writes its executions, seconds, findings and exit
# status to $build/fuzz-TARGET.result.
run_target() {
    local target=$1 findings work log before start code seconds runs found
    findings=$build/findings/$target
    mkdir -p "$findings"
    local seeds=(fuzz/seeds/"$target")
    [ -d fuzz/regressions/"$target" ] && seeds+=(fuzz/regressions/"$target")
    case $target in
        decode_run | line_reader | base64_codec | yenc_codec | mail_header | message_scanner) seeds+=("$corpus_dir") ;;
    esac
    local limits
    if [ "$mode" = --runs ]; then
        work=$build/corpus-short/$target
        rm -rf "$work"
        limits=(-runs="$amount" -seed=1 -max_len=8192)
    else
        work=$build/corpus/$target
        limits=(-max_total_time="$amount")
    fi
    mkdir -p "$work"
    log=$build/fuzz-$target.log
    before=$(find "$findings" -type f | wc -l)
    start=$(date +%s)
    set +e
    "$build/fuzz/fuzz_$target" "${limits[@]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "${seeds[@]}" >"$log" 2>&1
    code=$?
    set -e
    seconds=$(($(date +%s) - start))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(($(find "$findings" -type f | wc -l) - before))
    echo "${runs:-0} $seconds $found $code" >"$build/fuzz-$target.result"
}

# The targets run side by side, one per processor; their lines are printed in the list's order.
jobs_at_once=$(nproc)
for target in "${targets[@]}"; do
    rm -f "$build/fuzz-$target.result"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do wait -n || true; done
    run_target "$target" &
done
wait

status=0
total_runs=0
printf '%-12s %12s %8s %9s\n' target executions seconds findings
for target in "${targets[@]}"; do
    runs=0 seconds=0 found=0 code=1
    [ -f "$build/fuzz-$target.result" ] && read -r runs seconds found code <"$build/fuzz-$target.result"
    total_runs=$((total_runs + runs))
    printf '%-12s %12s %8s %9s\n' "$target" "$runs" "$seconds" "$found"
    if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
        status=1
        echo "--- $target failed (exit $code); the end of $build/fuzz-$target.log:"
        tail -n 30 "$build/fuzz-$target.log"
    fi
done
echo "executions in all: $total_runs"
exit $status
