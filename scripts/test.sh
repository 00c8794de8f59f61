#!/usr/bin/env bash
# Builds everything and runs every test. GW_SANITIZE=ON builds with ASan and UBSan; GW_SANITIZE=thread
# builds with ThreadSanitizer only the tests of the code with worker threads (the vSphere and vShield clients
# and the end-to-end tests) and runs them, failing on any race report, the daemon's included. GW_BUILD_TYPE
# picks the CMake build type (Debug unless given).
#   scripts/test.sh [build|run]    build: only build; run: only run the tests of an earlier build
# The tests that wait on a daemon or a simulator (the end-to-end, fault, SOAP and vShield tests) run all at
# once beside one CPU-bound test per core, and start first.
set -euo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
case "$step" in
  all | build | run) ;;
  *) echo "usage: scripts/test.sh [build|run]" >&2; exit 2 ;;
esac
sanitize=${GW_SANITIZE:-OFF}
type=${GW_BUILD_TYPE:-Debug}
case "$sanitize" in
  ON) flavour=asan ;;
  thread) flavour=tsan ;;
  *) flavour=plain ;;
esac
build=build-test-$flavour$([ "$type" = Debug ] || echo "-${type,,}")
# The test binaries ThreadSanitizer runs; each binary's tests carry its name as their label.
threaded=(vmwarevi_tests vmwarevi_soap_tests vmwarevi_rest_tests e2e_tests soap_e2e_tests vshield_e2e_tests)
cores=$(nproc)

if [ "$step" != run ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DGW_SANITIZE="$sanitize" >/dev/null
  if [ "$sanitize" = thread ]; then
    cmake --build "$build" -j "$cores" --target "${threaded[@]}"
  else
    cmake --build "$build" -j "$cores"
  fi
  # The vCenter simulator of the SOAP tests, from the shared tools beside the repository.
  ./scripts/build-vcsim.sh "$build" || echo "test.sh: the tests against the vCenter simulator will be skipped" >&2
fi
[ "$step" = build ] && exit 0

# One CPU-bound test a core (the "cores" each asks for, cmake/GuestWatch.cmake); the rest of the jobs for the
# waiting ones.
resources="$PWD/$build/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' "$cores" \
  >"$resources"
run_tests() {
  ctest --test-dir "$build" --output-on-failure -j $((5 * cores)) --resource-spec-file "$resources" "$@"
}
if [ "$sanitize" != thread ]; then
  run_tests
  exit
fi
# Each process that sees a race writes its report beside the others; a test whose daemon raced may pass.
reports="$PWD/$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# A test crashes a slice with SIGSEGV on purpose: the signal must end the process, not make a report.
export TSAN_OPTIONS="log_path=$reports/race second_deadlock_stack=1 handle_segv=0 ${TSAN_OPTIONS:-}"
status=0
run_tests -L "^($(IFS='|'; echo "${threaded[*]}"))\$" || status=$?
if compgen -G "$reports/race*" >/dev/null; then
  cat "$reports"/race*
  echo "test.sh: ThreadSanitizer reported races (above)" >&2
  status=1
fi
exit $status
