// What the VXLAN status costs at size: 2,500 hosts on 10 switches, each host with a vmknic on its switch's
// VTEP port group, and 10,000 status port groups. Start-up to the last host address; the VTEP registration
// arriving after every vmknic waits for it; one address change; 10,000 segments bound.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "session/SessionTestInputs.h"

namespace {

constexpr int kSwitches = 10;
constexpr int kHosts = 2500;
constexpr int kPortGroups = 10000;

std::string switchRef(int s) { return "dvs-" + std::to_string(s); }
std::string vtepKey(int s) { return "vmk-" + std::to_string(s); }

struct World {
  std::unique_ptr<GuestWatch::SessionTest::Inputs> inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
  GuestWatch::GuestWatchSessSm::Ptr session = inputs->session();
  VmwareVI::VS::Ptr vs = inputs->status->vsIs("vs");
  VmwareVI::VI& vi = *inputs->vi;

  ~World() {
    session = nullptr;
    inputs = nullptr;
  }
  // Each switch's VTEP port group, named; registered once it has its switch reference too.
  void vtepPortGroups(bool registered) {
    for (int s = 0; s < kSwitches; ++s) {
      auto const pg = vi.portGroupIs(vtepKey(s));
      pg->pgNameIs("vxw-vmknicPg-" + switchRef(s) + "-120");
      if (registered) pg->switchRefIs(switchRef(s));
    }
  }
  void registration() {
    for (int s = 0; s < kSwitches; ++s) vi.portGroup(vtepKey(s))->switchRefIs(switchRef(s));
  }
  void portGroups() {
    for (int p = 0; p < kPortGroups; ++p)
      vi.portGroupIs("dvportgroup-" + std::to_string(p))->switchRefIs(switchRef(p % kSwitches));
  }
  // Each host's vmknic, filled as the inventory fills a record: its address, then its port group.
  void hosts() {
    for (int h = 0; h < kHosts; ++h) {
      auto const nic = vi.esxHostIs("host-" + std::to_string(h))->vnicIs("vmk1");
      nic->ipAddrWithMaskIs(address(h, 1));
      nic->portGroupIs(vtepKey(h % kSwitches));
    }
  }
  static Lan::IpAddrWithMask address(int host, int last) {
    return *Lan::IpAddrWithMask::parse("10." + std::to_string(host / 250) + "." + std::to_string(host % 250) + "." +
                                       std::to_string(last) + "/16");
  }
  // The inventory's order: port groups before the hosts whose NICs name them.
  void startUp() {
    vtepPortGroups(true);
    portGroups();
    hosts();
    Orb::activityManager()->runUntilIdle();
  }
  std::size_t addresses() const {
    std::size_t n = 0;
    for (auto it = inputs->status->vtepIteratorConst(); it; ++it) n += it->vtepHostNics();
    return n;
  }
};

// Builds a world per iteration, untimed, and times `run` on it.
template <class Setup, class Run>
void perWorld(benchmark::State& state, Setup&& setup, Run&& run) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    setup(*world);
    state.ResumeTiming();
    run(*world);
    state.PauseTiming();
    world = nullptr;
    state.ResumeTiming();
  }
}

void BM_StartUpToTheLastAddress(benchmark::State& state) {
  perWorld(
      state, [](World&) {},
      [&](World& w) {
        w.startUp();
        if (w.addresses() != kHosts) state.SkipWithError("addresses missing");
      });
}
BENCHMARK(BM_StartUpToTheLastAddress)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hosts before the port groups: every vmknic waits for its port group while 10,000 others arrive.
void BM_StartUpVmknicsFirst(benchmark::State& state) {
  perWorld(
      state, [](World&) {},
      [&](World& w) {
        w.hosts();
        w.portGroups();
        w.vtepPortGroups(true);
        Orb::activityManager()->runUntilIdle();
        if (w.addresses() != kHosts) state.SkipWithError("addresses missing");
      });
}
BENCHMARK(BM_StartUpVmknicsFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every vmknic already waits on its VTEP port group, named but not registered yet.
void BM_RegistrationAfterEveryVmknic(benchmark::State& state) {
  perWorld(
      state,
      [](World& w) {
        w.vtepPortGroups(false);
        w.portGroups();
        w.hosts();
        Orb::activityManager()->runUntilIdle();
      },
      [&](World& w) {
        w.registration();
        if (w.addresses() != kHosts) state.SkipWithError("addresses missing");
      });
}
BENCHMARK(BM_RegistrationAfterEveryVmknic)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneAddressChange(benchmark::State& state) {
  World w;
  w.startUp();
  auto const nic = w.vi.esxHost("host-1234")->vnic("vmk1");
  int last = 1;
  for (auto _ : state) nic->ipAddrWithMaskIs(World::address(1234, last = 3 - last));
  auto const entry = w.inputs->status->vtep(switchRef(1234 % kSwitches))->vtepHostNic("host-1234");
  if (!entry || !(entry->ipAddr() == World::address(1234, last))) state.SkipWithError("address not written");
}
BENCHMARK(BM_OneAddressChange)->Unit(benchmark::kMicrosecond);

void BM_BindSegments(benchmark::State& state) {
  perWorld(
      state, [](World& w) { w.startUp(); },
      [&](World& w) {
        for (int p = 0; p < kPortGroups; ++p) {
          auto const seg = w.vs->vxlanSegmentIs("virtualwire-" + std::to_string(p));
          seg->vniIs(5000 + p);
          seg->dvsPortGroupIs("dvportgroup-" + std::to_string(p), true);
        }
        Orb::activityManager()->runUntilIdle();
        if (w.inputs->status->logicalSwitchs() != kPortGroups) state.SkipWithError("segments not published");
      });
}
BENCHMARK(BM_BindSegments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
