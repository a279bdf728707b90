#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on a scratch copy of its seed
# corpus (fuzz/corpus-run/, not tracked), then prints one summary line each.
#   fuzz/run.sh SECONDS [fresh] [TARGET...]   (all targets by default)
# "fresh" starts from the seeds alone; otherwise inputs found by earlier runs
# are kept. Exits non-zero when any target crashes or breaks a property; the
# input that did it is left in build/fuzz/artifacts/.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=$1
shift
fresh=0
if [[ ${1-} == fresh ]]; then fresh=1; shift; fi
targets=("$@")
((${#targets[@]})) || targets=($(ls fuzz/corpus))  # one seed folder per target

build=build/fuzz
bin=$build/fuzz
mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
    run=fuzz/corpus-run/$target
    ((fresh)) && rm -rf "$run" "$build/artifacts/$target-"*
    mkdir -p "$run"
    cp -n fuzz/corpus/"$target"/* "$run"/
    log=$build/$target.log
    if ! "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$build/artifacts/$target-" "$run" >"$log" 2>&1; then
        echo "fuzz: $target FAILED; the log is $log:"
        tail -n 40 "$log"
        status=1
        continue
    fi
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    printf 'fuzz: %-12s %10s runs in %ss, corpus %s inputs (%s seeds), %s\n' "$target" "$runs" \
        "$seconds" "$(ls "$run" | wc -l)" "$(ls fuzz/corpus/"$target" | wc -l)" "$coverage"
done
exit $status
