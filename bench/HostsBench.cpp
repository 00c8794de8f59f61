// What the switch-interface side of the correlation costs over a large inventory: a link coming up (a fresh
// map entry, whose NIC walk visits every NIC, and an immediate query) and the start-up of the machine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hosts/HostsTestWorld.h"

namespace {

using GuestWatch::HostsTest::World;

constexpr int kHosts = 2500;
constexpr int kNicsPerHost = 4;
constexpr int kInterfaces = 64;
constexpr int kPortChannels = 8;
constexpr int kMembers = 4;

// Counts the queries; queues no work.
class QueryCount : public VmwareVI::SoapRequestHandler {
 public:
  QueryCount() : SoapRequestHandler("queries") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const&) override {
    ++count;
    return {};
  }
  long count = 0;
};

std::string ethernet(int i) { return "Ethernet" + std::to_string(i + 1); }

// Every NIC cabled to this switch, round the interfaces; the CDP list names every interface; connected.
struct Inventory {
  Inventory() {
    w.soapThread = VmwareVI::soapThreadFactory(queries);
    for (int h = 0; h < kHosts; ++h) {
      for (int n = 0; n < kNicsPerHost; ++n) {
        std::string const intf = ethernet((h * kNicsPerHost + n) % kInterfaces);
        auto const nic =
            w.pnic(("host-" + std::to_string(h)).c_str(), ("vmnic" + std::to_string(n)).c_str(), intf.c_str());
        if (intf == "Ethernet1") onFirst.push_back(nic);
      }
    }
    for (int i = 0; i < kInterfaces; ++i) w.cdpIntf(ethernet(i).c_str());
    w.connectedIs(true);
  }
  World w;
  Orb::Ptr<QueryCount> queries{new QueryCount};
  std::vector<VmwareVI::Pnic::Ptr> onFirst;  // the NICs cabled to Ethernet1
};

void BM_LinkUp(benchmark::State& state) {
  Inventory in;
  World& w = in.w;
  for (int i = 0; i < kInterfaces; ++i) w.eth(ethernet(i).c_str(), i != 0);
  w.build();
  auto const link = w.phy->intfStatus(Lan::IntfId("Ethernet1"));
  for (auto _ : state) {
    link->linkStatusIs(Interface::LinkStatus::up);
    state.PauseTiming();
    link->linkStatusIs(Interface::LinkStatus::down);
    for (auto const& nic : in.onFirst) {
      nic->peerDevIdIs(GuestWatch::HostsTest::kBridge);
      nic->peerIntfIs("Ethernet1");
    }
    state.ResumeTiming();
  }
  state.counters["queries_per_link_up"] =
      static_cast<double>(in.queries->count) / static_cast<double>(state.iterations());
  state.counters["nics"] = kHosts * kNicsPerHost;
}
BENCHMARK(BM_LinkUp)->Unit(benchmark::kMicrosecond);

// 64 interfaces, 32 of them members of 8 port-channels, all enabled, over the same inventory.
void BM_StartUp(benchmark::State& state) {
  Inventory in;
  World& w = in.w;
  for (int i = 0; i < kInterfaces; ++i) w.eth(ethernet(i).c_str(), true, i < kPortChannels * kMembers);
  for (int p = 0; p < kPortChannels; ++p) {
    std::string const name = "Port-Channel" + std::to_string(p + 1);
    std::vector<std::string> members;
    for (int m = 0; m < kMembers; ++m) members.push_back(ethernet(p * kMembers + m));
    std::vector<char const*> names;
    for (auto const& m : members) names.push_back(m.c_str());
    w.portChannel(name.c_str(), names);
    w.cdpLag(name.c_str());
  }
  for (auto _ : state) {
    w.build();
    state.PauseTiming();
    w.sm = nullptr;
    state.ResumeTiming();
  }
  state.counters["watchers"] = kInterfaces + kPortChannels;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
