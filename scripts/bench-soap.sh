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

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGW_SANITIZE=OFF -DGW_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target soapbench >/dev/null
bash ../shared/tools/vcsim/build.sh "$build/tools" >/dev/null
bench="$build/platform/vmwarevi/soap/probe/soapbench"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

user=bench
password='bench-pw'
port=18990
url="https://127.0.0.1:$port/sdk"

envelope() {  # BODY
  printf '<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soapenv:Body>%s</soapenv:Body></soapenv:Envelope>' "$1"
}

# One SOAP call with curl; prints curl's total time; the answer goes to $work/$NAME.xml.
soap() {  # NAME BODY
  envelope "$2" >"$work/$1.request"
  curl -sk -o "$work/$1.xml" -w '%{time_total}' -b "$work/cookies" -c "$work/cookies" \
    -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction: "urn:vim25/6.5"' \
    --data-binary "@$work/$1.request" "$url"
}

# The retrieval as the library asks for it (the same types and property paths), by curl.
floor() {
  rm -f "$work/cookies"
  local types="" propsets="" type path last=""
  while read -r type path; do
    if [ "$type" != "$last" ]; then
      [ -z "$last" ] || propsets+="</propSet>"
      propsets+="<propSet><type>$type</type><all>false</all>"
      types+="<type>$type</type>"
      last=$type
    fi
    propsets+="<pathSet>$path</pathSet>"
  done < <("$bench" properties)
  propsets+="</propSet>"
  local t1 t2 t3 t4 view
  t1=$(soap login "<Login xmlns=\"urn:vim25\"><_this type=\"SessionManager\">SessionManager</_this><userName>$user</userName><password>$password</password></Login>")
  t2=$(soap view "<CreateContainerView xmlns=\"urn:vim25\"><_this type=\"ViewManager\">ViewManager</_this><container type=\"Folder\">group-d1</container>$types<recursive>true</recursive></CreateContainerView>")
  view=$(sed -n 's/.*<returnval type="ContainerView">\([^<]*\)<.*/\1/p' "$work/view.xml")
  t3=$(soap filter "<CreateFilter xmlns=\"urn:vim25\"><_this type=\"PropertyCollector\">propertyCollector</_this><spec>$propsets<objectSet><obj type=\"ContainerView\">$view</obj><skip>true</skip><selectSet xsi:type=\"TraversalSpec\"><name>traverseView</name><type>ContainerView</type><path>view</path><skip>false</skip></selectSet></objectSet></spec><partialUpdates>false</partialUpdates></CreateFilter>")
  t4=$(soap wait "<WaitForUpdatesEx xmlns=\"urn:vim25\"><_this type=\"PropertyCollector\">propertyCollector</_this><version></version><options><maxWaitSeconds>0</maxWaitSeconds><maxObjectUpdates>2000</maxObjectUpdates></options></WaitForUpdatesEx>")
  echo "$t1 $t2 $t3 $t4" | awk '{printf "%.3f", $1 + $2 + $3 + $4}'
}

value() { sed -n "s/^$1 //p" "$2"; }

for size in "${sizes[@]}"; do
  case "$size" in
    small) args=(-cluster 10 -host 25 -vm 400) ;;
    large) args=(-cluster 100 -host 25 -vm 450 -standalone-host 0) ;;
    *) echo "bench-soap.sh: unknown size $size" >&2; exit 2 ;;
  esac
  echo "== $size: vcsim ${args[*]}"
  start=$(date +%s)
  "$build/tools/vcsim" -l "127.0.0.1:$port" -username "$user" -password "$password" -unique-macs "${args[@]}" \
    >"$work/vcsim.out" 2>"$work/vcsim.err" &
  sim_pid=$!
  for _ in $(seq 1 900); do
    grep -q GOVC_URL "$work/vcsim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/vcsim.err" >&2; exit 1; }
    sleep 1
  done
  grep -q GOVC_URL "$work/vcsim.out" || { echo "bench-soap.sh: vcsim did not start" >&2; exit 1; }
  echo "simulator built in $(($(date +%s) - start)) s, $(($(ps -o rss= -p "$sim_pid") / 1024)) MiB"

  # The simulator's times vary from run to run: three of each, the medians count.
  floors=()
  for run in 1 2 3; do
    floors+=("$(floor)")
    SOAPBENCH_PASSWORD=$password SOAPBENCH_INSECURE=1 "$bench" agent "$url" "$user" >"$work/agent$run.txt" \
      2>"$work/agent.err" || { cat "$work/agent.err" >&2; exit 1; }
  done
  "$bench" parse "$work/wait.xml" >"$work/parse.txt"
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""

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
