// "show guestwatch interface ... vnic counters" for 100 vNIC ports behind one interface, from handleCommand
// to the closed socket, on the simulated vCenter with a real worker thread: alone, and queued behind a
// neighbour query of 2,500 hosts on the same thread.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Dir.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "platform/vmwarevi/sim/TestSupport.h"
#include "session/GuestWatchSessSm.h"

namespace {

using namespace GuestWatch;

constexpr int kPorts = 100;

// The last two octets hold i, high byte first: with prefix "00:25:b5:00", i = 300 (0x012c) gives
// "00:25:b5:00:01:2c". Results are distinct for i up to 65,535. A four-octet prefix makes 17
// characters, which with the terminator fill the array exactly.
std::string mac(char const* prefix, int i) {
  char text[18];
  std::snprintf(text, sizeof text, "%s:%02x:%02x", prefix, (i >> 8) & 0xff, i & 0xff);
  return text;
}

// `hosts` hosts with an uplink on the distributed switch, cabled to this switch; the VMs on the first.
std::string scenario(int hosts) {
  std::string list;
  for (int h = 0; h < hosts; ++h) {
    // The comma goes before each element but the first, because JSON allows none after the last.
    if (h) list += ",";
    list += R"({"name": "esx-)" + std::to_string(h) + R"(", "pnics": [{"device": "vmnic0", "mac": ")" +
            mac("00:25:b5:00", h) + R"(", "dvs": "dvs", "neighbour": {"deviceId": "leaf1",
            "bridgeMac": "02:00:00:00:00:01", "port": "Ethernet1"}}]})";
  }
  std::string vms;
  for (int i = 0; i < kPorts; ++i) {
    if (i) vms += ",";
    // Every VM sits on esx-0, so the scenario needs at least one host. With one NIC per VM, kPorts
    // counts both. The first packetsIn value is the index, which gives each port its own figures.
    vms += R"({"name": "vm-)" + std::to_string(i) + R"(", "host": "esx-0", "nics": [{"mac": ")" +
           mac("00:50:56:00", i) + R"(", "portGroup": "dv-web", "counters": {"packetsIn": [)" + std::to_string(i) +
           R"(, 1, 1], "bytesIn": 1000, "bytesOut": 2000}}]})";
  }
  return R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "dv-web"}]}],
      "clusters": [{"name": "c1", "hosts": [)" +
         list + R"(]}]}], "vms": [)" + vms + "]}";
}

// The session on the simulated vCenter's inventory, read through a real worker thread, and the
// interface's status entry with every VM behind it.
struct World {
  explicit World(int hosts) : file(scenario(hosts)) {
    // Backends and config are in place before the first request is queued, since the worker may
    // start on it at once. The connect request goes in ahead of the update check.
    VmwareVI::Sim::registerBackends();
    config->urlIs(file.url());
    config->usernameIs("u");
    config->passwordIs("p");
    soapThread->addWebServiceRequest(VmwareVI::connectRequestFactory("ConnectRequest"));
    soapThread->addWebServiceRequest(VmwareVI::checkForUpdatesRequestFactory("CheckForUpdatesRequest"));
    // The lines below read the switch and the VMs out of vi, so the first sync has to be complete.
    VmwareVI::Sim::loopUntil([&] { return vi->initialSync(); });
    auto const intf = status->intfStatusIs("Ethernet1");
    // The iterator is dereferenced without a test and taken at its first position, which relies on
    // the scenario's single distributed switch.
    intf->switchIdIs(vi->dvsIteratorConst()->uuId());
    auto const segment = intf->portGroupSegmentIs("dvportgroup-1", PortGroup::PtrConst());
    // Entries are keyed by MAC, and vmRefIs ties each one to its VM's key in vi. The parse result
    // is dereferenced unchecked, so the scenario's MACs must be well formed, as mac() makes them.
    for (auto vm = vi->vmIteratorConst(); vm; ++vm)
      for (auto nic = vm->vnicIteratorConst(); nic; ++nic)
        segment->vmEntryIs(*Lan::EthAddr::parse(nic->macAddress().stringValue()), vm->vmName())->vmRefIs(vm.key());
    // The session shares soapThread with the benchmark's host query, which is what lets a command
    // queue behind that query.
    sessionSm = guestWatchSessSmFactory({.vi = vi,
                                         .status = status,
                                         .sessionConfig = Orb::Ptr<Orb::Dir const>(new Orb::Dir("config")),
                                         .bridgingConfig = Orb::Ptr<Bridging::Config const>(new Bridging::Config("b")),
                                         .soapThread = soapThread,
                                         .restThread = {},
                                         .cliRequestDir = Orb::Dir::Ptr(new Orb::Dir("cli")),
                                         .cliRequestStatus = {},
                                         .eventTrigger = {},
                                         .triggerClock = {}});
  }

  // Declaration order matters: sm is built from config and vi, and soapThread from sm. Destruction
  // runs in reverse, so the session goes first and the scenario file last.
  VmwareVI::Sim::TestScenarioFile file;
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Status::Ptr status{new Status("session")};
  VmwareVI::ViConfig::Ptr config{new VmwareVI::ViConfig("viConfig")};
  VmwareVI::VmwareVISm::Ptr sm =
      VmwareVI::vmwareVISmFactory(VmwareVI::soapStatusFactory("soap"), VmwareVI::sessionStatusFactory("session"),
                                  "UpdateThread", config, vi, false);
  VmwareVI::SoapThread::Ptr soapThread = VmwareVI::soapThreadFactory(sm);
  GuestWatchSessSm::Ptr sessionSm;
};

// state.range(0) hosts; with state.range(1), each command queues behind a query of every host.
void BM_InterfaceCountersRoundTrip(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)));
  bool const behindHostQuery = state.range(1) != 0;
  auto& callback = *w.sessionSm->showGuestWatchInterfaceCallback();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The query goes into the thread's queue before the command is handled, so the command's own
    // request finds it already there.
    if (behindHostQuery) {
      auto const query = VmwareVI::updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
      query->queryAllHostsIs(true);
      w.soapThread->addWebServiceRequest(query);
    }
    // fds[0] is the agent's end; fds[1] is the client's, kept open until the answer has been read.
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    auto const local = static_cast<Orb::U32>(fds[0]);
    Agent::socketOpenIs(local);
    callback.handleCommand(local, "show guestwatch interface Ethernet1 None vnic counters");
    Agent::releaseSocket(local);
    // The worker's result arrives through the loop, so the round trip ends when local stops
    // counting as open, not when handleCommand returns.
    if (!VmwareVI::Sim::loopUntil([&] { return !Agent::socketOpen(local); })) state.SkipWithError("no answer");
    char buffer[65536];
    // MSG_DONTWAIT keeps an empty socket from blocking the benchmark, and an error or end of
    // stream counts as 0. One call reads at most 65,536 bytes, which is therefore the ceiling of
    // answerBytes.
    ssize_t const n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
    bytes = n > 0 ? static_cast<std::size_t>(n) : 0;
    close(fds[1]);
  }
  state.counters["answerBytes"] = static_cast<double>(bytes);
}
// The two cases differ in inventory size as well as in queueing: one host with nothing ahead, then
// 2,500 hosts with the query ahead.
BENCHMARK(BM_InterfaceCountersRoundTrip)->Args({1, 0})->Args({2500, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
