// What reading the virtual wires of a large vShield Manager costs: 5,000 wires asked for in pages from
// the fake manager over https and applied to an empty model. The CPU time is this process's (reading,
// parsing and applying happen on the calling thread here); the fake's own is not counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/VsSync.h"
#include "platform/vmwarevi/rest/RestBackend.h"
#include "tests/vshield/FakeVshield.h"

namespace {

constexpr int kWires = 5000;

void BM_ReadAndApplyVirtualWires(benchmark::State& state) {
  Orb::activityManager()->resetForTest(true, 0.0);
  VshieldTest::FakeVshield fake(VshieldTest::FakeOptions{.generatedWires = kWires - 2});
  for (auto _ : state) {
    VmwareVI::Rest::RestBackend backend(fake.url(), VmwareVI::TlsSettings{fake.caFile(), false});
    if (backend.login(fake.options().user, fake.options().password)) state.SkipWithError("login failed");
    auto const read = std::make_shared<VmwareVI::Data::VsConfiguration>();
    if (backend.read(VmwareVI::VsDataType::vxlanSegment, "/api/2.0/vdn/virtualwires", *read))
      state.SkipWithError("read failed");
    VmwareVI::VS::Ptr const vs(new VmwareVI::VS("vs"));
    VmwareVI::VsApply(read).step(vs, SIZE_MAX);
    if (vs->vxlanSegments() != kWires) state.SkipWithError("wires missing");
  }
}
BENCHMARK(BM_ReadAndApplyVirtualWires)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
