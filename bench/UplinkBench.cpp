// What the first correlation costs over a large inventory: the answer of a host network-information query
// that ties 64 interfaces to their uplinks, from its arrival until every tied interface shows its host and
// the VM entries of that host; and the same answer again, which changes nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchInventory.h"
#include "platform/vmwarevi/NetworkHints.h"
#include "session/SessionTestInputs.h"

namespace {

using namespace GuestWatch;

constexpr int kHosts = 2500;
constexpr int kNicsPerHost = 4;
constexpr int kVms = 45000;
constexpr int kInterfaces = 64;
constexpr int kVmsPerCabledHost = 18;
constexpr char kBridge[] = "02:1c:73:00:00:01";

std::string ethernet(int i) { return "Ethernet" + std::to_string(i + 1); }
std::string hostKey(int h) { return "host-" + std::to_string(h); }

// Host h < 64 has its vmnic0 cabled to Ethernet(h+1), heard over LLDP; every other NIC hears nothing. Every
// NIC is an uplink of one distributed switch, every VM has a vNIC on it.
struct Correlation {
  Correlation() {
    BenchInventory::quietLog();
    Orb::writable<Bridging::Config>(in.bridgingConfig)->bridgeMacAddrIs(*Lan::EthAddr::parse(kBridge));
    session = in.session();
    auto const& vi = in.vi;
    vi->dcRefTodcNameIs("datacenter-2", "DC-Lab");
    auto const pg = vi->portGroupIs("dvportgroup-1");
    pg->pgNameIs("web");
    pg->accessVlanIdIs("100");
    for (int h = 0; h < kHosts; ++h) {
      auto const host = vi->esxHostIs(hostKey(h));
      host->hostNameIs("esx-" + std::to_string(h) + ".lab");
      host->dcRefIs("datacenter-2");
      host->vswitchIs("vSwitch0", "vSwitch0");
      VmwareVI::Data::HostHints& hints = answer.emplace_back(VmwareVI::Data::HostHints{hostKey(h), {}});
      for (int n = 0; n < kNicsPerHost; ++n) {
        std::string const key = "vmnic" + std::to_string(n);
        auto const pnic = host->pnicIs(key);
        pnic->switchIdIs("dvs-1");
        pnic->dvsNameIs("dvs-lab");
        pnic->uplinkNameIs("uplink1");
        VmwareVI::Data::PnicHint& hint = hints.pnics.emplace_back(VmwareVI::Data::PnicHint{key, {}, {}});
        if (h < kInterfaces && n == 0) hint.lldp = {kBridge, ethernet(h), "leaf1", ""};
      }
    }
    // 18 VMs on each cabled host, the rest spread over the others.
    for (int v = 0; v < kVms; ++v) {
      int const cabled = kInterfaces * kVmsPerCabledHost;
      int const h = v < cabled ? v / kVmsPerCabledHost : kInterfaces + v % (kHosts - kInterfaces);
      auto const vm = vi->vmIs("vm-" + std::to_string(v));
      vm->vmNameIs("web-" + std::to_string(v));
      vm->hostRefIs(hostKey(h));
      vm->powerStateIs(true);
      BenchInventory::addVnic(*vm, v);
    }
    Orb::activityManager()->runUntilIdle();  // the hosts' NIC machines
    reset();
  }
  // Before the answer: no interface tied, no neighbour heard.
  void reset() const {
    for (int i = 0; i < kInterfaces; ++i) {
      in.status->intfStatusDel(ethernet(i));
      in.status->intfStatusIs(ethernet(i));
      auto const map = in.vi->intfToEsxMapIs(ethernet(i));
      map->hostRefIs("");
      map->vmnicKeyIs("");
      auto const nic = in.vi->esxHost(hostKey(i))->pnic("vmnic0");
      nic->peerIntfIs("");
      nic->peerDevIdIs("");
    }
  }
  bool allTied() const {
    for (int i = 0; i < kInterfaces; ++i) {
      auto const e = in.status->intfStatus(ethernet(i));
      auto const segment = e->portGroupSegment("dvportgroup-1");
      if (e->hostRef().empty() || !segment || segment->vmEntrys() != kVmsPerCabledHost) return false;
    }
    return true;
  }

  SessionTest::Inputs in;
  GuestWatchSessSm::Ptr session;
  std::vector<VmwareVI::Data::HostHints> answer;
};

void BM_FirstCorrelation(benchmark::State& state) {
  Correlation c;
  for (auto _ : state) {
    VmwareVI::applyNetworkHints(*c.in.vi, c.answer, kBridge);
    state.PauseTiming();
    if (!c.allTied()) state.SkipWithError("an interface lacks its host or VM entries");
    c.reset();
    state.ResumeTiming();
  }
  state.counters["interfaces"] = kInterfaces;
  state.counters["nics"] = kHosts * kNicsPerHost;
  state.counters["vm_entries"] = kInterfaces * kVmsPerCabledHost;
}
BENCHMARK(BM_FirstCorrelation)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SameAnswerAgain(benchmark::State& state) {
  Correlation c;
  VmwareVI::applyNetworkHints(*c.in.vi, c.answer, kBridge);
  for (auto _ : state) VmwareVI::applyNetworkHints(*c.in.vi, c.answer, kBridge);
  if (!c.allTied()) state.SkipWithError("an interface lacks its host or VM entries");
}
BENCHMARK(BM_SameAnswerAgain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
