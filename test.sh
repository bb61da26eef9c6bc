#!/usr/bin/env bash
# Installs what is missing, builds Vantrel with its tests and benchmarks into build/, and runs the
# whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure_packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev python3
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
