#!/usr/bin/env bash
# Installs what is missing, builds Vantrel into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure_packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vantrel -j"$(nproc)"
exec build/vantrel "$@"
