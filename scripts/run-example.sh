#!/usr/bin/env bash
# Builds guestwatchd, runs it on examples/ (a switch and a session on the simulated vCenter), waits until
# the session is connected, its inventory followed and the ESX uplinks tied to the switch interfaces, prints the
# published session status (the hosts behind each interface) and its dynamic VLANs, and stops.
# --keep leaves the daemon running (stop it with: kill $(cat build-example/guestwatchd.pid)).
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
[ "${1:-}" = "--keep" ] && keep=1
build=build-example
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target guestwatchd guestwatch >/dev/null
socket="$PWD/$build/guestwatch.sock"
state="$PWD/$build/state.json"
cli() { "$build/client/guestwatch" --socket "$socket" "$@"; }

scripts/guestwatchd-launcher "$build/daemon/guestwatchd" --config examples/guestwatchd.json --socket "$socket" \
  --state "$state" 2>"$build/guestwatchd.log" &
echo $! >"$build/guestwatchd.pid"
stop() { [ "$keep" -eq 1 ] || kill "$(cat "$build/guestwatchd.pid")" 2>/dev/null || true; }
trap stop EXIT

# The first connection comes at once; the update connection reads the inventory on its second poll, 30 s later.
echo "waiting for the session to connect and follow the inventory (about 40 s)..." >&2
for _ in $(seq 1 120); do
  if cli dump guestwatch/status/session/1 2>/dev/null | grep -q '"sessSmInitialized": true' &&
     cli dump agents/1 2>/dev/null | grep -q '"initialSync": true'; then
    break
  fi
  sleep 1
done
# The first host query after that ties the uplinks to the switch interfaces (about a minute more).
echo "waiting for the ESX uplinks to be tied to the switch interfaces (about a minute)..." >&2
for _ in $(seq 1 120); do
  cli dump guestwatch/status/session/1 2>/dev/null | grep -q '"hostRef": "host-3"' && break
  sleep 1
done
# Each interface's entry under intfStatus: the ESX host, uplink and virtual switch cabled to it, and its VMs.
cli dump guestwatch/status/session
# The session's dynamic VLANs: allowed per interface, and in use.
cli dump bridging/input/dynvlan/allowedvlan
cli dump bridging/input/dynvlan/vlan
