#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite:
#   build-fuzz/  the libFuzzer targets (clang), each fuzzed for a bounded time;
#   build-asan/  the tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   build/       the program, its tests (the end-to-end test under Xvfb among them) and benchmarks.
# Any failure, sanitizer report or fuzzer finding ends the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure_packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev python3 \
    xvfb xdotool imagemagick clang libclang-rt-14-dev
jobs=$(nproc)
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-30}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVANTREL_BUILD_FUZZERS=ON -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_report fuzz_report_reader fuzz_snapshot \
    fuzz_conversions fuzz_spreadsheet fuzz_inputs -j"$jobs"
tests/fuzz/run_fuzzers.sh build-fuzz "$fuzz_seconds"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON \
    -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
