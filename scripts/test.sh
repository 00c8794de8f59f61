#!/usr/bin/env bash
# Builds everything and runs every test. GW_SANITIZE=ON builds with ASan and UBSan; GW_BUILD_TYPE picks the
# CMake build type (Debug unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=${GW_SANITIZE:-OFF}
type=${GW_BUILD_TYPE:-Debug}
build=build-test-$([ "$sanitize" = ON ] && echo asan || echo plain)$([ "$type" = Debug ] || echo "-${type,,}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DGW_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)"
# The vCenter simulator of the SOAP tests is built from the shared tools beside the repository.
vcsim_build="$PWD/../shared/tools/vcsim/build.sh"
if [ -f "$vcsim_build" ]; then
  bash "$vcsim_build" "$build/tools"
else
  echo "test.sh: $vcsim_build not found: the tests against the vCenter simulator will be skipped" >&2
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
