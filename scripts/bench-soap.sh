#!/usr/bin/env bash
# Benchmarks the vCenter SOAP backend against the vCenter simulator (not a CI test).
#   scripts/bench-soap.sh [small|large]...     (default: small large)
# small: about 250 hosts and 4,400 VMs; large: vCenter's maximum, 2,500 hosts and 45,000 VMs (the
# simulator needs about a minute and 3 GB to build it). For each size it measures the floor, the time the
# simulator takes to serve the same retrieval (login, view, filter, first WaitForUpdatesEx) to curl, and
# then the library on a real loop and worker thread from connect to initialSync, its CPU and its
# resident memory, and a bare libxml2 parse of the bytes curl received. Targets: connect to initialSync
# within 1.5x the floor, CPU within 3x the bare parse, at most 4 KiB of resident memory per VM above
# the idle agent.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(small large)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGW_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target soapbench >/dev/null
./scripts/build-vcsim.sh "$build" >/dev/null
bench="$build/platform/vmwarevi/soap/probe/soapbench"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  bench_stop_vcsim
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=scripts/bench-common.sh
source scripts/bench-common.sh

user=bench
password='bench-pw'

value() { sed -n "s/^$1 //p" "$2"; }

for size in "${sizes[@]}"; do
  case "$size" in
    small) args=(-cluster 10 -host 25 -vm 400) ;;
    large) args=(-cluster 100 -host 25 -vm 450 -standalone-host 0) ;;
    *) echo "bench-soap.sh: unknown size $size" >&2; exit 2 ;;
  esac
  echo "== $size: vcsim ${args[*]}"
  bench_start_vcsim -unique-macs "${args[@]}"
  url=$(bench_url)

  # The simulator's times vary from run to run: three of each, the medians count.
  floors=()
  for run in 1 2 3; do
    floors+=("$(bench_retrieval)")
    SOAPBENCH_PASSWORD=$password SOAPBENCH_INSECURE=1 "$bench" agent "$url" "$user" >"$work/agent$run.txt" \
      2>"$work/agent.err" || { cat "$work/agent.err" >&2; exit 1; }
  done
  "$bench" parse "$work/wait.xml" >"$work/parse.txt"
  bench_stop_vcsim

  floor_s=$(printf '%s\n' "${floors[@]}" | sort -n | sed -n 2p)
  median=$(for run in 1 2 3; do echo "$(value connect_to_initial_sync_s "$work/agent$run.txt") $run"; done | sort -n |
    sed -n '2s/.* //p')
  cp "$work/agent$median.txt" "$work/agent.txt"
  sync_s=$(value connect_to_initial_sync_s "$work/agent.txt")
  cpu_s=$(value cpu_s "$work/agent.txt")
  reader_s=$(value reader_cpu_s "$work/parse.txt")
  sax_s=$(value sax_cpu_s "$work/parse.txt")
  echo "inventory: $(value hosts "$work/agent.txt") hosts, $(value vms "$work/agent.txt") VMs, $(value bytes "$work/parse.txt") bytes"
  echo "floor (curl): ${floors[*]} s; agent: $(for run in 1 2 3; do value connect_to_initial_sync_s "$work/agent$run.txt"; done | tr '\n' ' ')s"
  awk -v s="$sync_s" -v f="$floor_s" 'BEGIN {printf "connect to initialSync (medians): %.3f s = %.2fx the floor %.3f s (target 1.5x)\n", s, s / f, f}'
  awk -v c="$cpu_s" -v r="$reader_s" -v x="$sax_s" -v l="$(value loop_cpu_s "$work/agent.txt")" 'BEGIN {
    printf "agent CPU: %.3f s (apply on the loop %.3f s) = %.2fx a bare libxml2 reader parse (%.3f s), %.2fx a bare SAX parse (%.3f s) (target 3x)\n", c, l, c / r, r, c / x, x}'
  echo "resident memory: idle $(value idle_rss_kib "$work/agent.txt") KiB; at initialSync" \
    "$(value synced_rss_kib "$work/agent.txt") KiB = $(value kib_per_vm "$work/agent.txt") KiB per VM; after the first" \
    "update check $(value steady_rss_kib "$work/agent.txt") KiB = $(value steady_kib_per_vm "$work/agent.txt") KiB per VM" \
    "(target 4); peak $(value peak_rss_kib "$work/agent.txt") KiB"
done
