#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from the seed corpus; a crash fails the run and
# leaves the input that caused it in BUILD/fuzz-artifacts/.
# Usage: run_fuzzers.sh BUILD SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/fuzz-artifacts"
for target in report report_reader snapshot conversions spreadsheet inputs; do
    work=$(mktemp -d)
    log=$(mktemp)
    if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build/fuzz-artifacts/$target-" \
            "$work" "$here/corpus/$target" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz_$target: FAILED, input kept in $build/fuzz-artifacts/" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: ${runs:-?} inputs in ${seconds} s, no finding"
    rm -rf "$work" "$log"
done
