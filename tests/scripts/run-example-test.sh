#!/usr/bin/env bash
# Usage: run-example-test.sh BUILD. scripts/run-example.sh on a vCenter that never answers: the wait runs
# out, the script says so with the daemon's log and fails, and the daemon is stopped.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source="$(cd "$(dirname "$0")/../.." && pwd)"
sed 's|"url": "sim:sim-inventory.json"|"url": "https://127.0.0.1:9/sdk"|' "$source/examples/guestwatchd.json" \
  >"$scratch/guestwatchd.json"
cp "$source/examples/"*.password "$scratch/"
status=0
GW_EXAMPLE_BUILD="$build" GW_EXAMPLE_CONFIG="$scratch/guestwatchd.json" GW_EXAMPLE_WAIT=3 \
  "$source/scripts/run-example.sh" >"$scratch/out" 2>"$scratch/err" || status=$?
fail() { echo "run-example-test: $*" >&2; cat "$scratch/err" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "the script succeeded without a vCenter"
grep -q "gave up after 3 s waiting for the vCenter session and its inventory; the daemon's log: $build/guestwatchd.log" \
  "$scratch/err" || fail "no word of the wait that ran out"
[ ! -s "$scratch/out" ] || fail "it showed answers: $(cat "$scratch/out")"
pid=$(cat "$build/guestwatchd.pid")
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "the daemon $pid still runs"
echo "run-example-test: ok"
