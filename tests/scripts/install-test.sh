#!/usr/bin/env bash
# Usage: install-test.sh BUILD PREFIX CONFIG_DIR UNIT_DIR. Installs BUILD under a scratch DESTDIR and checks
# what landed; the daemon it starts there serves on a socket of the scratch folder and is stopped again.
set -euo pipefail
build=$1 prefix=$2 config=$3 units=$4
scratch=$(mktemp -d)
daemon=0
cleanup() {
  [ "$daemon" -ne 0 ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" >"$scratch/install.log"
root="$scratch/root"
for tool in guestwatchd guestwatch guestwatchd-launcher; do
  [ -x "$root$prefix/bin/$tool" ] || fail "$prefix/bin/$tool not installed"
done
unit="$root$units/guestwatchd.service"
[ -f "$unit" ] || fail "no unit at $units/guestwatchd.service"
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")
[ "$exec_start" = "$prefix/bin/guestwatchd" ] || fail "the unit runs $exec_start, not the installed guestwatchd"
grep -q "^Wants=network-online.target" "$unit" || fail "the unit does not want network-online.target"
grep -q "^RestartPreventExitStatus=2 3$" "$unit" || fail "the unit restarts on a configuration it cannot use"
grep -q -- "--config $config/guestwatchd.json" "$unit" || fail "the unit reads no $config/guestwatchd.json"
for file in guestwatchd.json sim-inventory.json vcenter.password vshield.password; do
  [ -f "$root$config/$file" ] || fail "$config/$file not installed"
done
[ "$(stat -c %a "$root$config/vcenter.password")" = 600 ] || fail "the password file is readable by others"
"$root$prefix/bin/guestwatchd" --version | grep -q '^guestwatchd ' || fail "the installed guestwatchd has no --version"

# The installed daemon on the installed example.
"$root$prefix/bin/guestwatchd" --config "$root$config/guestwatchd.json" --socket "$scratch/gw.sock" \
  --state "$scratch/state.json" 2>"$scratch/daemon.log" &
daemon=$!
for _ in $(seq 1 100); do
  "$root$prefix/bin/guestwatch" --socket "$scratch/gw.sock" dump 2>/dev/null | grep -q '"running"' && break
  sleep 0.1
done
"$root$prefix/bin/guestwatch" --socket "$scratch/gw.sock" dump | grep -q '"running"' ||
  fail "the installed daemon does not serve the example: $(cat "$scratch/daemon.log")"

# An operator's own configuration survives a second install.
echo '{"edited": true}' >"$root$config/guestwatchd.json"
DESTDIR="$root" cmake --install "$build" >/dev/null
grep -q edited "$root$config/guestwatchd.json" || fail "a second install replaced the configuration"
echo "install-test: ok"
