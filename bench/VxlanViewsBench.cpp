// The "show guestwatch vxlan" pages at vCenter's maximum size: 2,500 hosts on 10 distributed switches
// (250 each, a VTEP NIC and a management NIC per host), 45,000 VMs with one vNIC each on a segment, 200
// segments (20 per switch). Pools: one transport zone per switch (20 segments), and one of all 200.
// Each case asks the callback over a socket pair that a thread drains, as a CLI client would, and reports
// the answer's size; the time is the agent thread's CPU time.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"
#include "vshield/VShieldCallback.h"

namespace {

using namespace GuestWatch;

constexpr int kHosts = 2500;
constexpr int kVms = 45000;
constexpr int kSwitches = 10;
constexpr int kSegments = 200;

std::string key(char const* prefix, int i) { return prefix + std::to_string(i); }

struct World {
  World() {
    for (int s = 1; s <= kSwitches; ++s) {
      std::string const dvs = key("dvs-", s);
      vi->dvsIs(dvs)->dvsNameIs(key("vds-", s));
      auto const vtep = vi->portGroupIs(key("vtep-pg-", s));
      vtep->pgNameIs("vxw-vmknicPg-" + dvs + "-" + std::to_string(100 + s));
      vtep->switchRefIs(dvs);
      vtep->vlanIdIs(100 + s);
      auto const cluster = vs->clusterIs(key("domain-c", s));
      cluster->displayNameIs(key("cluster-", s));
      cluster->dvsRefIs(dvs);
      auto const scope = vs->networkScopeIs(key("vdnscope-", s));
      scope->displayNameIs(key("tz-", s));
    }
    vs->networkScopeIs("vdnscope-all")->displayNameIs("tz-all");
    for (int w = 0; w < kSegments; ++w) {
      int const s = w % kSwitches + 1;
      auto const wire = vi->portGroupIs(key("wire-pg-", w));
      wire->pgNameIs("vxw-" + key("dvs-", s) + "-" + key("virtualwire-", w));
      wire->switchRefIs(key("dvs-", s));
      auto const segment = vs->vxlanSegmentIs(key("virtualwire-", w));
      segment->displayNameIs(key("segment-", w));
      segment->networkScopeIs(key("vdnscope-", s));
      segment->dvsPortGroupIs(wire->name(), true);
    }
    for (int h = 0; h < kHosts; ++h) {
      int const s = h % kSwitches + 1;
      auto const host = vi->esxHostIs(key("host-", h));
      host->hostNameIs(key("esx-", h) + ".lab");
      host->parentRefIs(key("domain-c", s));
      auto const mgmt = host->vnicIs("vmk0");
      mgmt->portGroupIs("mgmt");
      mgmt->ipAddrWithMaskIs(
          *Lan::IpAddrWithMask::parse("10.0." + std::to_string(h / 250) + "." + std::to_string(h % 250) + "/16"));
      auto const vmk = host->vnicIs("vmk1");
      vmk->portGroupIs(key("vtep-pg-", s));
      vmk->ipAddrWithMaskIs(
          *Lan::IpAddrWithMask::parse("10.20." + std::to_string(h / 250) + "." + std::to_string(h % 250) + "/24"));
      vmk->mtuIs(1600);
    }
    for (int v = 0; v < kVms; ++v) {
      auto const vm = vi->vmIs(key("vm-", v));
      vm->vmNameIs(key("web-", v));
      int const h = v % kHosts;
      vm->hostRefIs(key("host-", h));
      // On a segment of its host's switch.
      vm->vnicIs("4000")->portGroupIs(key("wire-pg-", (v / kHosts * kSwitches + h % kSwitches) % kSegments));
    }
    callback->viIs(vi);
    callback->vsIs(vs);
  }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::VS::Ptr vs{new VmwareVI::VS("vs")};
  VShieldCallback::Ptr callback = vShieldCallbackFactory("GuestWatch", "VShieldCallback");
};

World& world() {
  static World* const w = new World;
  return *w;
}

// Asks one command over a registered socket pair; the client thread reads until the agent closes.
std::size_t ask(std::string const& command) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  std::atomic<std::size_t> bytes = 0;
  std::thread client([&] {
    char buffer[1 << 16];
    for (ssize_t n; (n = recv(fds[1], buffer, sizeof buffer, 0)) > 0;) bytes += static_cast<std::size_t>(n);
  });
  auto const fd = static_cast<Orb::U32>(fds[0]);
  Agent::socketOpenIs(fd);
  world().callback->handleCommand(fd, command);
  while (Agent::socketOpen(fd)) Orb::activityManager()->runOnce(1);
  client.join();
  close(fds[1]);
  return bytes;
}

void run(benchmark::State& state, std::string const& command) {
  world();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = ask(command);
  state.counters["answerKB"] = static_cast<double>(bytes) / 1e3;
}

void BM_VxlanVm(benchmark::State& state) { run(state, "show guestwatch vxlan vm"); }
void BM_SegmentPoolOfOneSwitch(benchmark::State& state) { run(state, "show guestwatch vxlan segment pool tz-1"); }
void BM_SegmentPoolOfTwoHundredSegments(benchmark::State& state) {
  for (auto it = world().vs->vxlanSegmentIterator(); it; ++it) it->networkScopeIs("vdnscope-all");
  run(state, "show guestwatch vxlan segment pool tz-all");
  for (int w = 0; w < kSegments; ++w)
    world().vs->vxlanSegment(key("virtualwire-", w))->networkScopeIs(key("vdnscope-", w % kSwitches + 1));
}

BENCHMARK(BM_VxlanVm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentPoolOfOneSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentPoolOfTwoHundredSegments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
