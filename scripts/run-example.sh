#!/usr/bin/env bash
# Builds guestwatchd and guestwatch, runs the daemon on examples/ (a switch and a session on the simulated
# vCenter), waits until the session is connected, its inventory followed and the ESX uplinks tied to the switch
# interfaces, shows the VMs behind each interface (show guestwatch all), the published session status and
# the session's dynamic VLANs, and stops the daemon.
#   --keep                leaves the daemon running and says how to talk to it
#   GW_EXAMPLE_BUILD=DIR  the build folder (default build-example; an existing one is built as configured)
#   GW_EXAMPLE_CONFIG=F   another configuration (default examples/guestwatchd.json)
#   GW_EXAMPLE_WAIT=S     the longest each wait may take (default 150 s)
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
[ "${1:-}" = "--keep" ] && keep=1
mkdir -p "${GW_EXAMPLE_BUILD:-build-example}"
build=$(cd "${GW_EXAMPLE_BUILD:-build-example}" && pwd)
config=${GW_EXAMPLE_CONFIG:-examples/guestwatchd.json}
patience=${GW_EXAMPLE_WAIT:-150}
log="$build/guestwatchd.log"
tty=0
[ -t 2 ] && tty=1

echo "building guestwatchd and guestwatch in $build (a few minutes the first time)..." >&2
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_BENCHMARKS=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
# The build's own "[ 42%]" lines as progress; its whole output if it fails.
if ! cmake --build "$build" -j "$(nproc)" --target guestwatchd guestwatch 2>&1 | tee "$build/build.log" |
  while IFS= read -r line; do
    [[ "$line" =~ ^\[\ *([0-9]+)%\] ]] || continue
    if [ "$tty" -eq 1 ]; then printf '\r  %3s%%' "${BASH_REMATCH[1]}" >&2; fi
  done; then
  [ "$tty" -eq 1 ] && echo >&2
  cat "$build/build.log" >&2
  echo "run-example: the build failed (above; also in $build/build.log)" >&2
  exit 1
fi
[ "$tty" -eq 1 ] && printf '\r  done\n' >&2
socket="$build/guestwatch.sock"
state="$build/state.json"
client="$build/client/guestwatch"
cli() { "$client" --socket "$socket" "$@"; }

scripts/guestwatchd-launcher "$build/daemon/guestwatchd" --config "$config" --socket "$socket" \
  --state "$state" 2>"$log" &
echo $! >"$build/guestwatchd.pid"
stop() { [ "$keep" -eq 1 ] || kill "$(cat "$build/guestwatchd.pid")" 2>/dev/null || true; }
trap stop EXIT

# Waits until the command CHECK succeeds, counting the seconds on one line; gives up after $patience s.
wait_for() {
  local what=$1 check=$2 start=$SECONDS
  while ! eval "$check" >/dev/null 2>&1; do
    local waited=$((SECONDS - start))
    if [ "$waited" -ge "$patience" ]; then
      [ "$tty" -eq 1 ] && echo >&2
      echo "run-example: gave up after ${patience} s waiting for $what; the daemon's log: $log" >&2
      exit 1
    fi
    if [ "$tty" -eq 1 ]; then printf '\r  %3d s: waiting for %s' "$waited" "$what" >&2; fi
    sleep 1
  done
  if [ "$tty" -eq 1 ]; then printf '\r  %3d s: %s: done\n' $((SECONDS - start)) "$what" >&2; else
    echo "  $what: done after $((SECONDS - start)) s" >&2
  fi
}

# The first connection comes at once; the update connection reads the inventory on its second poll, 30 s later.
echo "waiting for the session to connect and read the inventory (about 40 s)..." >&2
wait_for "the vCenter session and its inventory" \
  "cli dump guestwatch/status/session/1 | grep -q '\"sessSmInitialized\": true' && cli dump agents/1 | grep -q '\"initialSync\": true'"
# The first host query after that ties the uplinks to the switch interfaces (about a minute more).
echo "waiting for the ESX uplinks to be tied to the switch interfaces (about a minute)..." >&2
wait_for "the uplinks behind the interfaces" "cli dump guestwatch/status/session/1 | grep -q '\"hostRef\": \"host-3\"'"

heading() { printf '\n=== %s\n' "$1"; }
heading "guestwatch show guestwatch all: the VMs behind each interface"
cli show guestwatch all
heading "guestwatch dump guestwatch/status/session: the published status (intfStatus: each interface's host, uplink and VMs)"
cli dump guestwatch/status/session
heading "guestwatch dump bridging/input/dynvlan/allowedvlan: the VLANs allowed per interface"
cli dump bridging/input/dynvlan/allowedvlan
heading "guestwatch dump bridging/input/dynvlan/vlan: the VLANs in use"
cli dump bridging/input/dynvlan/vlan
if [ "$keep" -eq 1 ]; then
  cat <<MSG

The daemon runs on (its log: $log). Talk to it with
  $client --socket $socket show guestwatch all
  $client --socket $socket --help
and stop it with: kill \$(cat $build/guestwatchd.pid)
MSG
fi
