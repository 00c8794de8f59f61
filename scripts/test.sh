#!/usr/bin/env bash
# Builds everything and runs every test. GW_SANITIZE=ON builds with ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=${GW_SANITIZE:-OFF}
build=build-test-$([ "$sanitize" = ON ] && echo asan || echo plain)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DGW_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
