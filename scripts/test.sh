#!/usr/bin/env bash
# Builds everything and runs every test. GW_SANITIZE=ON builds with ASan and UBSan; GW_SANITIZE=thread
# builds with ThreadSanitizer and runs only the tests of the code with worker threads (the vSphere and
# vShield clients and the end-to-end tests), failing on any race report, the daemon's included.
# GW_BUILD_TYPE picks the CMake build type (Debug unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=${GW_SANITIZE:-OFF}
type=${GW_BUILD_TYPE:-Debug}
case "$sanitize" in
  ON) flavour=asan ;;
  thread) flavour=tsan ;;
  *) flavour=plain ;;
esac
build=build-test-$flavour$([ "$type" = Debug ] || echo "-${type,,}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DGW_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)"
# The vCenter simulator of the SOAP tests is built from the shared tools beside the repository.
vcsim_build="$PWD/../shared/tools/vcsim/build.sh"
if [ -f "$vcsim_build" ]; then
  bash "$vcsim_build" "$build/tools"
else
  echo "test.sh: $vcsim_build not found: the tests against the vCenter simulator will be skipped" >&2
fi
if [ "$sanitize" != thread ]; then
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
  exit
fi
# Each process that sees a race writes its report beside the others; a test whose daemon raced may pass.
reports="$PWD/$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# A test crashes a slice with SIGSEGV on purpose: the signal must end the process, not make a report.
export TSAN_OPTIONS="log_path=$reports/race second_deadlock_stack=1 handle_segv=0 ${TSAN_OPTIONS:-}"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" \
  -L '^(vmwarevi|vmwarevi_soap|vmwarevi_rest|e2e|soap_e2e|vshield_e2e)_tests$' || status=$?
if compgen -G "$reports/race*" >/dev/null; then
  cat "$reports"/race*
  echo "test.sh: ThreadSanitizer reported races (above)" >&2
  status=1
fi
exit $status
