// What port-group mirroring costs on a large inventory: 2,500 hosts with 8 standard port groups each (one
// shared published entry per name) and 1,000 distributed port groups, each entered empty and then filled.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "session/SessionTestInputs.h"

namespace {

constexpr int kHosts = 2500;
constexpr int kStandard = 8;
constexpr int kDistributed = 1000;

// The entry exists under its key before any field is set, so the session meets it empty and then
// sees three separate changes. The owner may be a host or the whole inventory.
void fillPortGroup(VmwareVI::PortGroupCollection& owner, std::string const& key, std::string const& name,
                   std::string const& switchRef, int vlan) {
  auto const pg = owner.portGroupIs(key);
  pg->pgNameIs(name);
  pg->accessVlanIdIs(std::to_string(vlan));
  pg->switchRefIs(switchRef);
}

// Keys, names and VLANs (10 to 17) are the same on every host, so 20,000 entries share 8 names.
void addHost(VmwareVI::VI& vi, int i) {
  auto const host = vi.esxHostIs("host-" + std::to_string(i));
  for (int p = 0; p < kStandard; ++p)
    fillPortGroup(*host, "key-vim.host.PortGroup-pg" + std::to_string(p), "pg" + std::to_string(p),
                  "key-vim.host.VirtualSwitch-vSwitch0", 10 + p);
}

// Adds the blocks in use in the arenas to those mapped directly; freed memory the allocator keeps
// is not counted.
double heapBytes() {
  struct mallinfo2 const m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

struct World {
  std::unique_ptr<GuestWatch::SessionTest::Inputs> inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
  GuestWatch::GuestWatchSessSm::Ptr session = inputs->session();
  // The session is let go before the inputs it was made from.
  ~World() {
    session = nullptr;
    inputs = nullptr;
  }
  void fill() {
    for (int i = 0; i < kHosts; ++i) addHost(*inputs->vi, i);
    for (int d = 0; d < kDistributed; ++d)
      fillPortGroup(*inputs->vi, "dvportgroup-" + std::to_string(d), "dv-" + std::to_string(d), "dvs-1", 100 + d);
    // Work the session has deferred to the loop is finished here, inside the caller's timing.
    Orb::activityManager()->runUntilIdle();
  }
};

// 2,500 * 8 + 1,000 = 21,000.
constexpr double kMachines = kHosts * kStandard + kDistributed;

void BM_MirrorPortGroups(benchmark::State& state) {
  double heap = -1;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    // Drains the session's start-up work, so that neither the timing nor the heap baseline
    // includes it.
    Orb::activityManager()->runUntilIdle();
    double const before = heapBytes();
    state.ResumeTiming();
    world->fill();
    state.PauseTiming();
    // Only the first iteration sets the figure; -1 marks it as not yet taken.
    if (heap < 0) heap = heapBytes() - before;
    world = nullptr;
    state.ResumeTiming();
  }
  // The inverted rate gives seconds per machine: a fill of 210 ms would show as 10 microseconds.
  state.counters["time_per_machine"] =
      benchmark::Counter(kMachines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap_per_machine_bytes"] = heap / kMachines;
}
BENCHMARK(BM_MirrorPortGroups)->Iterations(3)->Unit(benchmark::kMillisecond);

// One host's 8 port groups removed while 2,499 other hosts still mirror the same entries.
void BM_RemoveOneHostsPortGroups(benchmark::State& state) {
  World world;
  world.fill();
  int next = 0;
  for (auto _ : state) {
    auto const host = world.inputs->vi->esxHost("host-" + std::to_string(next));
    for (int p = 0; p < kStandard; ++p) host->portGroupDel("key-vim.host.PortGroup-pg" + std::to_string(p));
    state.PauseTiming();
    // Restores the host untimed, so every removal starts from the full inventory, even after next
    // wraps from 2,499 to 0.
    addHost(*world.inputs->vi, next);
    next = (next + 1) % kHosts;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveOneHostsPortGroups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
