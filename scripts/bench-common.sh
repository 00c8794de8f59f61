# Shell functions the benchmarks against the vCenter simulator share (sourced, not run).
# The caller sets: build (the Release build folder), work (a scratch folder), user, password; bench_start_vcsim
# sets port.

bench_url() { echo "https://127.0.0.1:$port/sdk"; }

bench_envelope() {  # BODY
  printf '<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soapenv:Body>%s</soapenv:Body></soapenv:Envelope>' "$1"
}

# The curl options of one SOAP exchange in the session of $work/cookies, one per line (for curl -K).
bench_soap_options() {  # NAME
  printf 'insecure\nsilent\noutput = "%s"\ncookie = "%s"\ncookie-jar = "%s"\nheader = "Content-Type: text/xml; charset=utf-8"\n' \
    "$work/$1.xml" "$work/cookies" "$work/cookies"
  printf 'header = "SOAPAction: \\"urn:vim25/6.5\\""\ndata-binary = "@%s"\nurl = "%s"\n' "$work/$1.request" "$(bench_url)"
  printf 'write-out = "%%{time_total}\\n"\n'
}

# One SOAP call with curl; prints curl's total time; the answer goes to $work/$NAME.xml.
bench_soap() {  # NAME BODY
  bench_envelope "$2" >"$work/$1.request"
  bench_soap_options "$1" | curl -K -
}

# SOAP bodies on stdin, one a line, sent in one curl session one after another; prints curl's seconds.
bench_batch() {  # NAME
  local i=0 body
  : >"$work/$1.cfg"
  while IFS= read -r body; do
    i=$((i + 1))
    bench_envelope "$body" >"$work/$1-$i.request"
    { [ $i -eq 1 ] || echo next; bench_soap_options "$1-$i"; } >>"$work/$1.cfg"
  done
  curl -K "$work/$1.cfg" | awk '{s += $1} END {printf "%.3f", s}'
}

bench_login() {
  rm -f "$work/cookies"
  bench_soap login "<Login xmlns=\"urn:vim25\"><_this type=\"SessionManager\">SessionManager</_this><userName>$user</userName><password>$password</password></Login>"
}

# The retrieval as the library asks for it (login, view, filter, first WaitForUpdatesEx; the same types and
# property paths), by curl, one call after another; prints the seconds they took; the answer is $work/wait.xml.
bench_retrieval() {
  local types="" propsets="" type path last=""
  while read -r type path; do
    if [ "$type" != "$last" ]; then
      [ -z "$last" ] || propsets+="</propSet>"
      propsets+="<propSet><type>$type</type><all>false</all>"
      types+="<type>$type</type>"
      last=$type
    fi
    propsets+="<pathSet>$path</pathSet>"
  done < <("$build/platform/vmwarevi/soap/probe/soapbench" properties)
  propsets+="</propSet>"
  local t1 t2 t3 t4 view
  t1=$(bench_login)
  t2=$(bench_soap view "<CreateContainerView xmlns=\"urn:vim25\"><_this type=\"ViewManager\">ViewManager</_this><container type=\"Folder\">group-d1</container>$types<recursive>true</recursive></CreateContainerView>")
  view=$(sed -n 's/.*<returnval type="ContainerView">\([^<]*\)<.*/\1/p' "$work/view.xml")
  t3=$(bench_soap filter "<CreateFilter xmlns=\"urn:vim25\"><_this type=\"PropertyCollector\">propertyCollector</_this><spec>$propsets<objectSet><obj type=\"ContainerView\">$view</obj><skip>true</skip><selectSet xsi:type=\"TraversalSpec\"><name>traverseView</name><type>ContainerView</type><path>view</path><skip>false</skip></selectSet></objectSet></spec><partialUpdates>false</partialUpdates></CreateFilter>")
  t4=$(bench_soap wait "<WaitForUpdatesEx xmlns=\"urn:vim25\"><_this type=\"PropertyCollector\">propertyCollector</_this><version></version><options><maxWaitSeconds>0</maxWaitSeconds><maxObjectUpdates>2000</maxObjectUpdates></options></WaitForUpdatesEx>")
  echo "$t1 $t2 $t3 $t4" | awk '{printf "%.3f", $1 + $2 + $3 + $4}'
}

# Starts the simulator with ARGS on a free port, which it sets as $port (sim_pid), and waits until it serves;
# prints how long it took and its size.
bench_start_vcsim() {  # ARGS...
  local start
  start=$(date +%s)
  "$build/tools/vcsim" -l 127.0.0.1:0 -username "$user" -password "$password" "$@" \
    >"$work/vcsim.out" 2>"$work/vcsim.err" &
  sim_pid=$!
  for _ in $(seq 1 900); do
    grep -q GOVC_URL "$work/vcsim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/vcsim.err" >&2; exit 1; }
    sleep 1
  done
  grep -q GOVC_URL "$work/vcsim.out" || { echo "vcsim did not start" >&2; exit 1; }
  # "export GOVC_URL=https://USER:PASSWORD@127.0.0.1:PORT/sdk GOVC_SIM_PID=N"
  port=$(sed -n 's|.*GOVC_URL=[^ ]*:\([0-9][0-9]*\)/sdk .*|\1|p' "$work/vcsim.out" | head -1)
  echo "simulator built in $(($(date +%s) - start)) s, $(($(ps -o rss= -p "$sim_pid") / 1024)) MiB"
}

# Stops a process of ours: SIGTERM, SIGKILL after 10 s.
bench_stop() {  # PID
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

bench_stop_vcsim() {
  [ -z "$sim_pid" ] || bench_stop "$sim_pid"
  sim_pid=""
}
