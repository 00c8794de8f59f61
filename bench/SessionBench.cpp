// What the session state machine costs while the library fills a large inventory: hosts and VMs entered
// one by one (each entered empty, then its fields set), with the session creating their children.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "session/SessionTestInputs.h"

namespace {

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

void addVm(VmwareVI::VI& vi, int i, int hosts) {
  auto const vm = vi.vmIs(key("vm-", i));
  vm->vmNameIs(key("web-", i));
  vm->hostRefIs(key("host-", i % hosts));
  vm->hostNameIs(key("esx-", i % hosts));
  vm->powerStateIs(true);
  auto const vnic = vm->vnicIs("4000");
  vnic->macAddressIs("00:50:56:00:00:01");
  vnic->portGroupIs("dvportgroup-1");
  vnic->configIdIs(1);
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

// Arguments: VMs, hosts, whether a session runs. Memory is read in the first iteration; the resident growth
// is only meaningful for the first benchmark of the process, whose heap no earlier run has grown.
void BM_FillInventory(benchmark::State& state) {
  int const vms = static_cast<int>(state.range(0));
  int const hosts = static_cast<int>(state.range(1));
  bool const withSession = state.range(2) != 0;
  Growth first{-1, -1};
  std::size_t children = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto inputs = std::make_unique<GuestWatch::SessionTest::Inputs>();
    auto session = withSession ? inputs->session() : GuestWatch::GuestWatchSessSm::Ptr();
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
    ->ArgNames({"vms", "hosts", "session"})
    ->Args({kVms, kHosts, 1})
    ->Args({kVms, kHosts, 0})
    ->Args({kVms / 10, kHosts / 10, 1})
    ->Args({kVms / 10, kHosts / 10, 0})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
