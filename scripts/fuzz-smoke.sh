#!/usr/bin/env bash
# Runs every libFuzzer target of fuzz/ for a few seconds on its corpus; fails on a crash or a
# broken property. Installs clang first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KV_FUZZ_SECONDS:-10}
scripts/install-deps.sh --fuzz
mkdir -p build-fuzz/logs
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    log=build-fuzz/logs/$target.log
    if ! scripts/fuzz.sh "$target" "$seconds" 1 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "Fuzzing $target failed; the full log is $log." >&2
        exit 1
    fi
    echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log") in ${seconds}s"
done
