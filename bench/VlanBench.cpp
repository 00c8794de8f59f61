// What automatic VLAN provisioning costs on a large status: 48 switch interfaces with 1,000 VMs behind them
// on 600 port groups of their own VLANs, each interface carrying 20 port groups (one carries 600).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "vlan/VlanTestInputs.h"

namespace {

using GuestWatch::PortGroup;
using Clock = std::chrono::steady_clock;

constexpr int kIntfs = 48;
constexpr int kPortGroups = 600;
constexpr int kPerIntf = 20;
constexpr int kVms = 1000;

// Takes the messages and sends them nowhere.
class Sink : public VmwareVI::SoapRequestHandler {
 public:
  Sink() : SoapRequestHandler("CdpThread") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const&) override { return {}; }
};

std::string pgName(int i) { return "pg-" + std::to_string(i); }
std::string intfName(int i) { return "Ethernet" + std::to_string(i + 1); }

Lan::EthAddr mac(int i) {
  Lan::EthAddr m;
  char text[18];
  std::snprintf(text, sizeof text, "00:50:56:%02x:%02x:%02x", (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff);
  m.stringValueIs(text);
  return m;
}

struct World : GuestWatch::Vlan::VlanInputs {
  World() : VlanInputs(Orb::Ptr<Sink>(new Sink())) {
    for (int p = 0; p < kPortGroups; ++p) portGroup(pgName(p), std::to_string(p + 1));
    int vm = 0;
    for (int i = 0; i < kIntfs; ++i) {
      for (int k = 0; k < kPerIntf; ++k) {
        auto const seg = cable(intfName(i), pgName((i * kPerIntf + k) % kPortGroups));
        for (int v = 0; v < kVms / (kIntfs * kPerIntf) + 1 && vm < kVms; ++v, ++vm) seg->vmEntryIs(mac(vm), "vm");
      }
    }
    start();
    Orb::activityManager()->runUntilIdle();
  }
};

template <class F>
void timed(benchmark::State& state, F&& f) {
  auto const start = Clock::now();
  f();
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

// A VM moved onto a port group new to its interface: the segment comes, the interface is recomputed once.
void BM_PortGroupAddedToAnInterfaceOf20(benchmark::State& state) {
  World w;
  auto const intf = w.status->intfStatus(intfName(0));
  auto const pg = PortGroup::PtrConst(w.status->portGroup(pgName(kPortGroups - 1)));
  for (auto _ : state) {
    timed(state, [&] { intf->portGroupSegmentIs(pgName(kPortGroups - 1), pg); });
    intf->portGroupSegmentDel(pgName(kPortGroups - 1));
  }
}
BENCHMARK(BM_PortGroupAddedToAnInterfaceOf20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A new VM entry in a segment: one message for vCenter.
void BM_VmEntryReported(benchmark::State& state) {
  World w;
  auto const seg = w.status->intfStatus(intfName(0))->portGroupSegment(pgName(0));
  Lan::EthAddr const m = mac(kVms + 1);
  for (auto _ : state) {
    timed(state, [&] { seg->vmEntryIs(m, "vm-new"); });
    seg->vmEntryDel(m);
  }
}
BENCHMARK(BM_VmEntryReported)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One recomputation of an interface that carries all 600 port groups.
void BM_InterfaceWith600PortGroups(benchmark::State& state) {
  World w;
  for (int p = 0; p < kPortGroups; ++p) w.cable("Ethernet49", pgName(p));
  auto const watcher = w.sm->intfStatusSm("Ethernet49");
  for (auto _ : state) watcher->doUpdateAllowedVlans();
}
BENCHMARK(BM_InterfaceWith600PortGroups)->Unit(benchmark::kMicrosecond);

// autoVlan turned on: every interface's watcher rebuilt and computed, with the replays that follow.
void BM_AutoVlanTurnedOn(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.viConfig->autoVlanIs(false);
    timed(state, [&] {
      w.viConfig->autoVlanIs(true);
      Orb::activityManager()->runUntilIdle();
    });
  }
}
BENCHMARK(BM_AutoVlanTurnedOn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
