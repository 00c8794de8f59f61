// "show guestwatch interface ... vnic counters" for 100 vNIC ports behind one interface, from handleCommand
// to the closed socket, on the simulated vCenter with a real worker thread.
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

std::string mac(int i) {
  char text[18];
  std::snprintf(text, sizeof text, "00:50:56:00:%02x:%02x", (i >> 8) & 0xff, i & 0xff);
  return text;
}

std::string scenario() {
  std::string vms;
  for (int i = 0; i < kPorts; ++i) {
    if (i) vms += ",";
    vms += R"({"name": "vm-)" + std::to_string(i) + R"(", "host": "esx-1", "nics": [{"mac": ")" + mac(i) +
           R"(", "portGroup": "dv-web", "counters": {"packetsIn": [)" + std::to_string(i) +
           R"(, 1, 1], "bytesIn": 1000, "bytesOut": 2000}}]})";
  }
  return R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "dv-web"}]}],
      "clusters": [{"name": "c1", "hosts": [{"name": "esx-1"}]}]}],
    "vms": [)" +
         vms + "]}";
}

struct World {
  World() {
    VmwareVI::Sim::registerBackends();
    config->urlIs(file.url());
    config->usernameIs("u");
    config->passwordIs("p");
    soapThread->addWebServiceRequest(VmwareVI::connectRequestFactory("ConnectRequest"));
    VmwareVI::Sim::loopUntil([&] { return session->sessionState() == VmwareVI::kSessionConnected; });
    vi->dvsIs("dvs-1")->uuIdIs("uuid-dvs-1");
    auto const intf = status->intfStatusIs("Ethernet1");
    intf->switchIdIs("uuid-dvs-1");
    auto const segment = intf->portGroupSegmentIs("dvportgroup-1", PortGroup::PtrConst());
    for (int i = 0; i < kPorts; ++i) {
      std::string const ref = "vm-" + std::to_string(i + 1);
      auto const vm = vi->vmIs(ref);
      vm->vmNameIs("vm-" + std::to_string(i));
      auto const nic = vm->vnicIs("4000");
      nic->macAddressIs(mac(i));
      nic->portKeyIs(std::to_string(i));
      nic->switchIdIs("uuid-dvs-1");
      nic->labelIs("Network adapter 1");
      segment->vmEntryIs(*Lan::EthAddr::parse(mac(i)), vm->vmName())->vmRefIs(ref);
    }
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

  VmwareVI::Sim::TestScenarioFile file{scenario()};
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Status::Ptr status{new Status("session")};
  VmwareVI::ViConfig::Ptr config{new VmwareVI::ViConfig("viConfig")};
  VmwareVI::SessionStatus::Ptr session = VmwareVI::sessionStatusFactory("session");
  VmwareVI::VmwareVISm::Ptr sm =
      VmwareVI::vmwareVISmFactory(VmwareVI::soapStatusFactory("soap"), session, "UpdateThread", config, vi, false);
  VmwareVI::SoapThread::Ptr soapThread = VmwareVI::soapThreadFactory(sm);
  GuestWatchSessSm::Ptr sessionSm;
};

void BM_InterfaceCountersRoundTrip(benchmark::State& state) {
  World w;
  auto& callback = *w.sessionSm->showGuestWatchInterfaceCallback();
  std::size_t bytes = 0;
  for (auto _ : state) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    auto const local = static_cast<Orb::U32>(fds[0]);
    Agent::socketOpenIs(local);
    callback.handleCommand(local, "show guestwatch interface Ethernet1 None vnic counters");
    Agent::releaseSocket(local);
    if (!VmwareVI::Sim::loopUntil([&] { return !Agent::socketOpen(local); })) state.SkipWithError("no answer");
    char buffer[65536];
    ssize_t const n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
    bytes = n > 0 ? static_cast<std::size_t>(n) : 0;
    close(fds[1]);
  }
  state.counters["answerBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InterfaceCountersRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
