#!/usr/bin/env bash
# The running agent at scale (not a CI test; CI runs --small as a smoke test with no timing assertions).
#   scripts/bench-scale.sh [--small|--tenth]
# Builds Release, starts the vCenter simulator with 2,500 hosts in 125 clusters of 20 and 18 VMs per host
# (--tenth: 25 clusters of 10, 250 hosts, 4,500 VMs; --small: 2 clusters, 40 hosts, 720 VMs) and one
# distributed switch whose port group (VLAN 100) holds the VMs, its neighbour data cabling every uplink of
# every host (the simulator's hosts have 2 each) to an interface of the switch: 5,000 interfaces at full size.
# The simulator's hosts carry no distributed uplinks, so the VMs of the first 32 hosts are moved to a standard
# port group of their host to be seen behind the switch. Then it runs guestwatchd on it with autoVlan on and
# measures each figure beside its floor (twice at full size and --tenth, once --small):
#   1. start to the whole picture (every interface with its host, uplink and VM entries, the VLAN inputs
#      written) against curl doing the same exchanges (login, the retrieval, one network-hint query per host)
#   2. the agent's CPU for that start against a bare libxml2 SAX parse of the retrieval's answer; peak and
#      settled resident memory, per VM
#   3. single VM changes (power off, power on, a vNIC moved to a port group with VLAN 200): latency until
#      the VM entry and the VLAN input show it, less the simulator's answer time, and the agent's CPU
#   4. a burst of power-offs: time until the last shows, CPU per change
#   5. "show guestwatch all": time and bytes through the client, against jansson alone building and
#      writing the same document
#   6. guestwatchd stopped (time from SIGTERM to its end, and the slice's CPU for it) and started again with
#      its state file: time until the picture is whole again
# Agent CPU is the slice process's, from /proc (stat for the start, schedstat for the changes), less what the
# status dumps that watch it cost; for the changes, less the thread that asks every host for its network
# hints each 30 s (about a second's work a period at full size, far more than a change).
set -euo pipefail
cd "$(dirname "$0")/.."
size=full
case "${1:-}" in
  --small) size=small ;;
  --tenth) size=tenth ;;
esac
build=${BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGW_SANITIZE=OFF -DGW_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target guestwatchd guestwatch soapbench jsonfloor >/dev/null
./scripts/build-vcsim.sh "$build" >/dev/null
work="$(mktemp -d)"
sim_pid=""
daemon_pid=""
cleanup() {
  [ -z "$daemon_pid" ] || bench_stop "$daemon_pid"
  bench_stop_vcsim
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# shellcheck source=scripts/bench-common.sh
source scripts/bench-common.sh

user=bench
password='bench-pw'
chassis=02:00:00:00:00:01
# The hosts whose VMs are seen behind the switch.
cabled=32
case "$size" in
  full) clusters=125 per_cluster=20 burst=1000 runs=2 ;;
  tenth) clusters=25 per_cluster=10 burst=1000 runs=2 ;;
  small) clusters=2 per_cluster=20 burst=300 runs=1 ;;
esac
ports=$((clusters * per_cluster * 2))
inventory=(-cluster "$clusters" -host "$per_cluster" -vm $((per_cluster * 18)) -standalone-host 0 -neighbors -unique-macs
  -switch-chassis "$chassis" -ports-per-host 2)
helper=scripts/bench-inventory.py
now() { date +%s.%N; }
cli() { "$build/client/guestwatch" --socket "$work/gw.sock" --timeout 300 "$@"; }

# The switch: interfaces Ethernet1/1..$ports as the simulator's port ids, bridge MAC = its chassis id.
configure() {
  local intfs="" names="" i
  for i in $(seq 1 $ports); do
    intfs+="${intfs:+, }{\"name\": \"Ethernet1/$i\"}"
    names+="${names:+, }\"Ethernet1/$i\""
  done
  cat >"$work/guestwatchd.json" <<JSON
{"switch": {"hostname": "leaf1", "domainName": "lab", "bridgeMac": "$chassis", "interfaces": [$intfs],
            "cdp": {"interfaces": [$names]}, "vlans": [1]},
 "sessions": [{"slice": "1", "vcenter": {"url": "$(bench_url)", "username": "$user", "password": "$password",
               "insecureSkipVerify": true, "autoVlan": true, "allowedVlans": "1-4094"}}]}
JSON
}

start_agent() {
  "$build/daemon/guestwatchd" --config "$work/guestwatchd.json" --socket "$work/gw.sock" --state "$work/state.json" \
    2>>"$work/guestwatchd.log" &
  daemon_pid=$!
}
stop_agent() {
  bench_stop "$daemon_pid"
  daemon_pid=""
}
slice_pid() { cat /proc/"$daemon_pid"/task/*/children 2>/dev/null | awk '{print $1; exit}'; }
# Stops the agent; prints the seconds from SIGTERM to its end and the slice's CPU seconds meanwhile (its
# last reading before it ended).
timed_stop() {
  local pid c0 c t0
  pid=$(slice_pid)
  c0=$(process_cpu "$pid")
  c=$c0
  t0=$(now)
  kill "$daemon_pid"
  while kill -0 "$daemon_pid" 2>/dev/null; do
    c=$(process_cpu "$pid" 2>/dev/null || echo "$c")
    sleep 0.02
  done
  awk -v t0="$t0" -v t1="$(now)" -v c0="$c0" -v c="$c" 'BEGIN {printf "%.3f %.3f", t1 - t0, c - c0}'
  wait "$daemon_pid" 2>/dev/null || true
  daemon_pid=""
}
# How often the agent has logged in to vCenter so far.
logins() { grep -c "successfully connected to vCenter" "$work/guestwatchd.log" || true; }
# CPU seconds of a process, its ended threads included (stat).
process_cpu() { awk '{printf "%.3f", ($14 + $15) / 100}' /proc/"$1"/stat; }
# CPU seconds of a process's threads (schedstat), but thread SKIP.
cpu() {  # PID [SKIP]
  local t s=0
  for t in /proc/"$1"/task/*; do
    [ "${t##*/}" = "${2:-}" ] || s=$((s + $(cut -d' ' -f1 "$t/schedstat")))
  done
  awk -v s=$s 'BEGIN {printf "%.6f", s / 1e9}'
}
# The thread that asks every host for its network hints each 30 s, the one that gains most CPU over a
# period; prints it, its CPU per second and that of the other threads (the loop applies the hints).
hint_thread() {  # PID
  local t
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat")"; done >"$work/threads"
  sleep 31
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat")"; done |
    awk 'NR == FNR {was[$1] = $2; next} {d = $2 - was[$1]; all += d; if (d > best) {best = d; tid = $1}}
         END {printf "%s %.6f %.9f", tid, best / 31e9, (all - best) / 31e9}' "$work/threads" -
}
memory() { awk -v k="$2:" '$1 == k {print $2}' /proc/"$1"/status; }

# The status dumps so far (the watchers run in subshells: counted in a file).
dumps() { stat -c %s "$work/dumps"; }
snapshot() {
  cli dump guestwatch/status/session/1 >"$work/status.json" 2>/dev/null || echo '{}' >"$work/status.json"
  cli dump bridging/input/dynvlan/allowedvlan >"$work/vlans.json" 2>/dev/null || echo '{}' >"$work/vlans.json"
  printf xx >>"$work/dumps"
}
# Waits, looking every PERIOD seconds, until the helper's view of the status has LINE (e.g. "whole 1");
# prints the time it was seen.
wait_for() {  # PERIOD MODE LINE [ARG]
  local period=$1 limit
  shift
  limit=$(($(date +%s) + 900))
  while [ "$(date +%s)" -lt "$limit" ]; do
    snapshot
    if python3 "$helper" "$1" "$work/status.json" "$work/vlans.json" ${3:+"$3"} | grep -qx "$2"; then
      now
      return
    fi
    sleep "$period"
  done
  echo "bench-scale.sh: no \"$2\" within 15 minutes" >&2
  tail -20 "$work/guestwatchd.log" >&2
  exit 1
}

# The CPU one status dump costs the agent, but the hint thread's: the least of five tries (a try that met
# the loop applying the hints counts that too).
dump_cost() {
  local pid=$1 before after
  for _ in 1 2 3 4 5; do
    before=$(cpu "$pid" "$hint_tid")
    snapshot
    snapshot
    after=$(cpu "$pid" "$hint_tid")
    echo "$before $after"
  done | awk '{c = ($2 - $1) / 4; if (NR == 1 || c < least) least = c} END {printf "%.9f", least}'
}

# One change: runs CALL..., waits until the helper shows LINE; prints latency (less the call) and CPU.
change() {  # LINE CALL...
  local line=$1 pid t0 c0 d0 sim t1 c1
  shift
  pid=$(slice_pid)
  d0=$(dumps)
  c0=$(cpu "$pid" "$hint_tid")
  t0=$(now)
  sim=$("$@")
  t1=$(wait_for 0.05 vm "$line" "$vm_mac")
  c1=$(cpu "$pid" "$hint_tid")
  awk -v t0="$t0" -v t1="$t1" -v s="$sim" -v c0="$c0" -v c1="$c1" -v d=$(($(dumps) - d0)) -v cost="$dump_cost" \
    -v idle="$idle_rate" 'BEGIN {w = t1 - t0; printf "%.3f %.1f", w - s, (c1 - c0 - d * cost - w * idle) * 1e6}'
}

# A ReconfigVM body that gives a vNIC the BACKING.
nic_on() {  # VM TYPE KEY MAC BACKING
  echo "<ReconfigVM_Task xmlns=\"urn:vim25\"><_this type=\"VirtualMachine\">$1</_this><spec><deviceChange><operation>edit</operation><device xsi:type=\"$2\"><key>$3</key><deviceInfo><label>Network adapter 1</label><summary>moved</summary></deviceInfo>$5<addressType>manual</addressType><macAddress>$4</macAddress></device></deviceChange></spec></ReconfigVM_Task>"
}
standard="<backing xsi:type=\"VirtualEthernetCardNetworkBackingInfo\"><deviceName>VM Network</deviceName></backing>"
power_off() { echo "<PowerOffVM_Task xmlns=\"urn:vim25\"><_this type=\"VirtualMachine\">$1</_this></PowerOffVM_Task>"; }
vm_call() {  # METHOD VM
  bench_soap "$1" "<$1 xmlns=\"urn:vim25\"><_this type=\"VirtualMachine\">$2</_this></$1>"
}
move_nic() { bench_soap move "$(nic_on "$vm_key" "$vm_nic_type" "$vm_nic_key" "$vm_mac" "$distributed")"; }

# The burst: power-offs of the VMs that the cabled host of the single change does not hold, ending with
# one it holds, in one curl session; prints the time, less curl's, until the last shows, and CPU per change.
burst() {
  local pid t0 c0 d0 sim t1 c1 vm
  pid=$(slice_pid)
  d0=$(dumps)
  c0=$(cpu "$pid" "$hint_tid")
  t0=$(now)
  sim=$(while read -r vm; do power_off "$vm"; done <"$work/burst.vms" | bench_batch burst)
  t1=$(wait_for 0.05 vm "powered false" "$burst_mac")
  c1=$(cpu "$pid" "$hint_tid")
  awk -v t0="$t0" -v t1="$t1" -v s="$sim" -v c0="$c0" -v c1="$c1" -v d=$(($(dumps) - d0)) -v cost="$dump_cost" \
    -v idle="$idle_rate" -v n="$burst" 'BEGIN {w = t1 - t0; printf "%.3f %.1f", w - s, (c1 - c0 - d * cost - w * idle) * 1e6 / n}'
}

echo "== $size: vcsim ${inventory[*]}"
bench_start_vcsim "${inventory[@]}"
bench_retrieval >/dev/null
python3 "$helper" inventory "$work/wait.xml" $cabled >"$work/inventory.txt"
value() { sed -n "s/^$1 //p" "$work/inventory.txt"; }
# VLAN 100 on the distributed port group. The cabled hosts' VMs go to the standard "VM Network" (the
# simulator adds no port group to a host's configuration, so no VLAN there); the moved vNIC goes to the
# distributed port group, which leaves the switch's view.
bench_soap vlan "<ReconfigureDVPortgroup_Task xmlns=\"urn:vim25\"><_this type=\"DistributedVirtualPortgroup\">$(value vm_pg)</_this><spec><configVersion>0</configVersion><name>DC0_DVPG0</name><defaultPortConfig xsi:type=\"VMwareDVSPortSetting\"><vlan xsi:type=\"VmwareDistributedVirtualSwitchVlanIdSpec\"><inherited>false</inherited><vlanId>100</vlanId></vlan></defaultPortConfig><type>earlyBinding</type></spec></ReconfigureDVPortgroup_Task>" >/dev/null
distributed="<backing xsi:type=\"VirtualEthernetCardDistributedVirtualPortBackingInfo\"><port><switchUuid>$(value dvs_uuid)</switchUuid><portgroupKey>$(value vm_pg)</portgroupKey></port></backing>"
while read -r _ vm type key mac; do nic_on "$vm" "$type" "$key" "$mac" "$standard"; done < <(value cabled_vnic) |
  bench_batch setup >/dev/null
if grep -l faultstring "$work"/setup-*.xml >/dev/null 2>&1; then
  echo "bench-scale.sh: the simulator refused a change: $(grep -h -o '<faultstring>[^<]*' "$work"/setup-*.xml | head -1)" >&2
  exit 1
fi
read -r vm_key vm_nic_type vm_nic_key vm_mac <<<"$(awk '$1 == "cabled_vnic" && $2 == 0 {print $3, $4, $5, $6; exit}' \
  "$work/inventory.txt")"
read -r _ burst_mac <<<"$(value burst_last)"
value burst_vms | awk -v n=$((burst - 1)) '{for (i = 1; i <= n && i <= NF; i++) print $i}' >"$work/burst.vms"
value burst_last | cut -d' ' -f1 >>"$work/burst.vms"
burst=$(wc -l <"$work/burst.vms")
echo "inventory: $(value hosts) hosts, $(value vms) VMs; $(value cabled_vnics) vNICs on the $cabled cabled hosts"
configure
: >"$work/dumps"

for run in $(seq "$runs"); do
  # The floor: the same exchanges by curl, the network-hint queries in one session.
  retrieval=$(bench_retrieval)
  "$build/platform/vmwarevi/soap/probe/soapbench" parse "$work/wait.xml" >"$work/parse.txt"
  hints=$(python3 "$helper" hints "$work/wait.xml" | while read -r ns; do
    echo "<QueryNetworkHint xmlns=\"urn:vim25\"><_this type=\"HostNetworkSystem\">$ns</_this></QueryNetworkHint>"
  done | bench_batch hint)
  floor=$(awk -v r="$retrieval" -v h="$hints" 'BEGIN {printf "%.3f", r + h}')

  rm -f "$work/state.json"*
  d0=$(dumps)
  t0=$(now)
  start_agent
  t1=$(wait_for 0.5 picture "whole $(value cabled_vnics)")
  pid=$(slice_pid)
  start_cpu=$(process_cpu "$pid")
  start_dumps=$(($(dumps) - d0))
  sleep 10
  peak=$(memory "$pid" VmHWM)
  settled=$(memory "$pid" VmRSS)
  read -r hint_tid hint_rate idle_rate <<<"$(hint_thread "$pid")"
  dump_cost=$(dump_cost "$pid")
  start_cpu=$(awk -v c="$start_cpu" -v d=$start_dumps -v cost="$dump_cost" 'BEGIN {printf "%.3f", c - d * cost}')

  read -r off_latency off_cpu <<<"$(change "powered false" vm_call PowerOffVM_Task "$vm_key")"
  read -r on_latency on_cpu <<<"$(change "powered true" vm_call PowerOnVM_Task "$vm_key")"
  read -r move_latency move_cpu <<<"$(change absent move_nic)"
  logins0=$(logins)
  read -r burst_latency burst_cpu <<<"$(burst)"
  burst_logins=$(($(logins) - logins0))

  show_t0=$(now)
  cli --json show guestwatch all >"$work/show.txt"
  show_s=$(awk -v t0="$show_t0" -v t1="$(now)" 'BEGIN {printf "%.3f", t1 - t0}')
  show_bytes=$(wc -c <"$work/show.txt")
  jansson_s=$("$build/bench/jsonfloor" "$work/show.txt")

  read -r stop_s stop_cpu <<<"$(timed_stop)"
  r0=$(now)
  start_agent
  r1=$(wait_for 0.5 picture "whole $(($(value cabled_vnics) - 1))")  # less the moved vNIC
  stop_agent
  # The next run starts from the same inventory.
  { nic_on "$vm_key" "$vm_nic_type" "$vm_nic_key" "$vm_mac" "$standard"
    while read -r vm; do echo "<PowerOnVM_Task xmlns=\"urn:vim25\"><_this type=\"VirtualMachine\">$vm</_this></PowerOnVM_Task>"; done \
      <"$work/burst.vms"; } | bench_batch restore >/dev/null

  awk -v run=$run -v t0="$t0" -v t1="$t1" -v floor="$floor" -v r="$retrieval" -v h="$hints" -v cpu="$start_cpu" \
    -v sax="$(sed -n 's/^sax_cpu_s //p' "$work/parse.txt")" -v peak="$peak" -v settled="$settled" -v vms="$(value vms)" \
    -v offl="$off_latency" -v offc="$off_cpu" -v onl="$on_latency" -v onc="$on_cpu" -v mvl="$move_latency" \
    -v mvc="$move_cpu" -v bl="$burst_latency" -v bc="$burst_cpu" -v n="$burst" -v ss="$show_s" -v sb="$show_bytes" \
    -v js="$jansson_s" -v r0="$r0" -v r1="$r1" -v idle="$idle_rate" -v hint="$hint_rate" -v cost="$dump_cost" \
    -v bli="$burst_logins" -v stops="$stop_s" -v stopc="$stop_cpu" 'BEGIN {
      start = t1 - t0; restart = r1 - r0
      printf "-- run %d\n", run
      printf "1 start to whole picture   %8.3f s   floor %.3f s (retrieval %.3f + %s hint queries %.3f)   %.2fx (target 2x; 3x --tenth)\n", start, floor, r, "per-host", h, start / floor
      printf "2 CPU for the start        %8.3f s   bare SAX parse %.3f s   %.2fx (target 3x)\n", cpu, sax, cpu / sax
      printf "  resident memory          peak %d KiB, settled %d KiB = %.2f KiB per VM (target 5), peak/settled %.2f (target 2)\n", peak, settled, settled / vms, peak / settled
      printf "  CPU at rest              %.2f ms/s (target 3), and %.1f ms/s on the thread asking every host for its network hints each 30 s\n", idle * 1000, hint * 1000
      printf "  (one status dump of the watchers: %.2f ms, taken off)\n", cost * 1000
      printf "3 power off                latency %6.3f s, CPU %8.1f us (target 2000 us)\n", offl, offc
      printf "  power on                 latency %6.3f s, CPU %8.1f us\n", onl, onc
      printf "  vNIC moved off          latency %6.3f s, CPU %8.1f us\n", mvl, mvc
      printf "4 burst of %d power-offs  %8.3f s to the last, CPU %.1f us per change = %.2fx the single change (target 1x), %d logins again (target 0)\n", n, bl, bc, bc / offc, bli
      printf "5 show guestwatch all      %8.3f s, %d bytes; jansson alone %.3f s   %.2fx (target 1.5x)\n", ss, sb, js, ss / js
      printf "6 stop                     %8.3f s, CPU %.3f s (target under 1 s)\n", stops, stopc
      printf "  restart to whole picture %8.3f s   %.2fx the start (target 1x)\n", restart, restart / start
    }'
done
