// What binding logical switches costs: 10,000 status port groups on 10 switches, each switch's VTEP
// registered, then 10,000 segments of one port group each arriving in the vShield model.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "session/SessionTestInputs.h"

namespace {

constexpr int kSwitches = 10;
constexpr int kPortGroups = 10000;

struct World {
  std::unique_ptr<GuestWatch::SessionTest::Inputs> inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
  GuestWatch::GuestWatchSessSm::Ptr session = inputs->session();
  VmwareVI::VS::Ptr vs = inputs->status->vsIs("vs");
  World() {
    for (int s = 0; s < kSwitches; ++s) {
      auto const vtep = inputs->vi->portGroupIs("vmk-" + std::to_string(s));
      vtep->pgNameIs("vxw-vmknicPg-dvs-" + std::to_string(s));
      vtep->switchRefIs("dvs-" + std::to_string(s));
    }
    for (int p = 0; p < kPortGroups; ++p)
      inputs->vi->portGroupIs("dvportgroup-" + std::to_string(p))->switchRefIs("dvs-" + std::to_string(p % kSwitches));
    Orb::activityManager()->runUntilIdle();
  }
  ~World() {
    session = nullptr;
    inputs = nullptr;
  }
};

void BM_BindSegments(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    state.ResumeTiming();
    for (int p = 0; p < kPortGroups; ++p) {
      auto const seg = world->vs->vxlanSegmentIs("virtualwire-" + std::to_string(p));
      seg->vniIs(5000 + p);
      seg->dvsPortGroupIs("dvportgroup-" + std::to_string(p), true);
    }
    Orb::activityManager()->runUntilIdle();
    state.PauseTiming();
    if (world->inputs->status->logicalSwitchs() != kPortGroups) state.SkipWithError("segments not published");
    world = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BindSegments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
