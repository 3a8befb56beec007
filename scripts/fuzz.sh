#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs one of them on its corpus.
# Usage: scripts/fuzz.sh TARGET [SECONDS] [JOBS]
#   TARGET   a folder name in fuzz/corpus (vexlink2_receiver, ini_file, ...)
#   SECONDS  how long to fuzz, 600 unless given
#   JOBS     parallel fuzzing processes, 1 unless given
# New inputs go to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as they are); an input
# that crashes or breaks a property is saved in build-fuzz/artifacts/TARGET and fails the run.
# Reproduce one with: build-fuzz/bin/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/fuzz.sh TARGET [SECONDS] [JOBS]; targets: $(ls fuzz/corpus | tr '\n' ' ')"
target=${1:?$usage}
seconds=${2:-600}
jobs=${3:-1}
[ -d "fuzz/corpus/$target" ] || { echo "$usage" >&2; exit 2; }

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON
fi
# Runs started side by side must not relink a target while another one starts it.
flock "$build/CMakeCache.txt" nice cmake --build "$build" -j"$(nproc)" --target kv_fuzzers

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/")
if [ "$jobs" -gt 1 ]; then
    options+=(-fork="$jobs")
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
nice "$build/bin/fuzz_$target" "${options[@]}" "$corpus" "fuzz/corpus/$target"
