// What the session state machine costs while the library fills a large inventory: hosts and VMs entered
// one by one (each entered empty, then its fields set), with the session creating their children and
// placing the VM entries behind the interfaces filled; and what one VM change costs end to end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchInventory.h"
#include "session/SessionTestInputs.h"

namespace {

using BenchInventory::quietLog;
using Orb::Ptr;

constexpr int kVms = 45000;
constexpr int kHosts = 2500;
// The loop runs between batches, as it does between the library's result posts.
constexpr int kBatch = 500;

std::string key(char const* prefix, int i) { return prefix + std::to_string(i); }

void addHost(VmwareVI::VI& vi, int i) {
  auto const host = vi.esxHostIs(key("host-", i));
  host->hostNameIs(key("esx-", i));
  host->dcRefIs("datacenter-1");
  host->numCpusIs(2);
  auto const pnic = host->pnicIs("key-vim.host.PhysicalNic-vmnic0");
  pnic->deviceNameIs("vmnic0");
  pnic->macAddressIs("00:25:b5:00:00:01");
}

// One vNIC on a distributed port, with a MAC of its own.
VmwareVI::Vm::Ptr addVm(VmwareVI::VI& vi, int i, int hosts) {
  auto const vm = vi.vmIs(key("vm-", i));
  vm->vmNameIs(key("web-", i));
  vm->hostRefIs(key("host-", i % hosts));
  vm->hostNameIs(key("esx-", i % hosts));
  vm->powerStateIs(true);
  BenchInventory::addVnic(*vm, i)->configIdIs(1);
  return vm;
}

// Interface entries as the interface status fill leaves them: `perHost` uplinks of each of the first
// `hosts` hosts on the VMs' switch.
void fillInterfaces(GuestWatch::Status& status, int hosts, int perHost) {
  for (int h = 0; h < hosts; ++h) {
    for (int u = 0; u < perHost; ++u) {
      auto const e = status.intfStatusIs(key("Ethernet", h * perHost + u + 1));
      e->hostRefIs(key("host-", h));
      e->switchIdIs("dvs-1");
      e->hostNameIs(key("esx-", h));
      e->switchNameIs("dvs-lab");
      e->datacenterIs("DC");
    }
  }
}

void runLoop() { Orb::activityManager()->runUntilIdle(); }

// Resident bytes of the process.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes the allocator has handed out and not got back; unlike the resident size, blind to reuse.
double heapBytes() {
  struct mallinfo2 const m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

struct Growth {
  double resident = 0;
  double heap = 0;
};

// Fills a fresh inventory: hosts, then VMs; measures the growth of the VMs' part.
void fill(VmwareVI::VI& vi, int vms, int hosts, Growth& growth) {
  for (int i = 0; i < hosts; ++i) {
    addHost(vi, i);
    if (i % kBatch == 0) runLoop();
  }
  runLoop();
  double const resident = residentBytes();
  double const heap = heapBytes();
  for (int i = 0; i < vms; ++i) {
    addVm(vi, i, hosts);
    if (i % kBatch == 0) runLoop();
  }
  runLoop();
  growth.resident = residentBytes() - resident;
  growth.heap = heapBytes() - heap;
}

// Arguments: VMs, hosts, whether a session runs, how many hosts have filled interfaces (one each). Memory is read in
// the first iteration; the resident growth is only meaningful for the first benchmark of the process, whose heap no
// earlier run has grown.
void BM_FillInventory(benchmark::State& state) {
  int const vms = static_cast<int>(state.range(0));
  int const hosts = static_cast<int>(state.range(1));
  bool const withSession = state.range(2) != 0;
  int const filled = static_cast<int>(state.range(3));
  if (filled != 0) quietLog();
  Growth first{-1, -1};
  std::size_t children = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
    auto session = withSession ? inputs->session() : GuestWatch::GuestWatchSessSm::Ptr();
    fillInterfaces(*inputs->status, filled, 1);
    runLoop();
    state.ResumeTiming();
    Growth growth;
    fill(*inputs->vi, vms, hosts, growth);
    state.PauseTiming();
    if (first.resident < 0) first = growth;
    if (session) children = session->vmSms() + session->esxSms();
    session = nullptr;
    inputs = nullptr;
    runLoop();
    state.ResumeTiming();
  }
  state.counters["time_per_vm"] =
      benchmark::Counter(vms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["rss_per_vm_bytes"] = first.resident / vms;
  state.counters["heap_per_vm_bytes"] = first.heap / vms;
  state.counters["children"] = static_cast<double>(children);
}
// A fixed count runs each case once, so that its first iteration is the first of its kind.
BENCHMARK(BM_FillInventory)
    ->ArgNames({"vms", "hosts", "session", "filled"})
    ->Args({kVms, kHosts, 1, 64})
    ->Args({kVms, kHosts, 1, 0})
    ->Args({kVms, kHosts, 0, 0})
    ->Args({kVms / 10, kHosts / 10, 1, 64})
    ->Args({kVms / 10, kHosts / 10, 0, 0})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// One VM change end to end: a power toggle of a VM whose vNIC sits behind 2 of the filled interfaces (2 per
// host) rewrites both entries, writes both messages and arms the trigger. Its cost should not follow the
// number of interface entries: the figure is the ratio of the 5,000-entry case to the 64-entry one.
void BM_VmChange(benchmark::State& state) {
  quietLog();
  int const hosts = static_cast<int>(state.range(0)) / 2;
  GuestWatch::SessionTest::Inputs inputs;
  auto const session = inputs.session();
  for (int h = 0; h < hosts; ++h) addHost(*inputs.vi, h);
  fillInterfaces(*inputs.status, hosts, 2);
  auto const vm = addVm(*inputs.vi, 0, hosts);
  runLoop();
  bool on = true;
  for (auto _ : state) {
    on = !on;
    vm->powerStateIs(on);
  }
  state.counters["entries"] = static_cast<double>(inputs.status->intfStatus("Ethernet1")->portGroupSegments());
}
BENCHMARK(BM_VmChange)->ArgName("interfaces")->Arg(64)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The session taken down at vCenter's maximum with every uplink cabled (2 interface entries a host), as a
// stopping daemon does: each vNIC's entries leave the status.
void BM_SessionTeardown(benchmark::State& state) {
  quietLog();
  int const hosts = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
    auto session = inputs->session();
    fillInterfaces(*inputs->status, hosts, 2);
    Growth growth;
    fill(*inputs->vi, kVms * hosts / kHosts, hosts, growth);
    state.ResumeTiming();
    session = nullptr;
    runLoop();
    state.PauseTiming();
    inputs = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SessionTeardown)
    ->ArgName("hosts")
    ->Arg(kHosts / 10)
    ->Arg(kHosts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
