// The state file at vCenter's maximum: the published status of 2,500 hosts with two cabled uplinks each (5,000
// interface entries) and 45,000 VMs, half of each host's behind each uplink (45,000 VM entries), the VLAN
// inputs of the 5,000 interfaces and the VM-change trigger, kept by the mounts the agent makes. Beside the
// flushes, in the same run, the baseline: the same saved state serialised whole once, as JSON.
#include <benchmark/benchmark.h>
#include <jansson.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchInventory.h"
#include "platform/ledger/EntityManager.h"
#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/TestLoop.h"
#include "platform/status/Status.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/SwitchEvent.h"

namespace {

namespace fs = std::filesystem;
using namespace GuestWatch;

constexpr int kHosts = 2500;
constexpr int kUplinks = 2;
constexpr int kVmsPerUplink = 9;
constexpr int kPortGroups = 20;

using BenchInventory::key;
using BenchInventory::mac;

struct Agent : Ledger::Mounter {
  using Mounter::Mounter;
};

// The agent's writable mounts, filled as the agent fills them.
struct World {
  World() {
    std::string pattern = (fs::temp_directory_path() / "state-file-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    start();
    auto group = em->getMountGroup(Orb::Ptr<Agent>(new Agent("agent")));
    for (char const* path : {"guestwatch/status/session", "guestwatch/slice/running",
                             "bridging/input/dynvlan/allowedvlan/", "bridging/input/dynvlan/vlan/"})
      group->doMount({path, "Orb::Dir", "wi"});
    group->doMount({"sys/event/trigger/guestwatchvm", "Event::Trigger", "w"});
    group->doClose(false, "", 0.0);
    Orb::activityManager()->runUntilIdle();
    fill();
    handlesFind();
    em->stateFileFlush();
  }
  ~World() { fs::remove_all(dir); }

  // A process start that reads the state file.
  void start() {
    em = Ledger::EntityManager::Ptr(new Ledger::EntityManager);
    em->stateFileIs((dir / "state.json").string());
    em->load();
    if (status()) handlesFind();
  }

  Status::Ptr status() const {
    auto const sessions = em->getEntity<Orb::Dir>("guestwatch/status/session");
    return sessions ? sessions->entityPtr<Status>("1") : nullptr;
  }
  // The entities the benchmarks change.
  void handlesFind() {
    changing = status()
                   ->intfStatus("Ethernet1")
                   ->portGroupSegment("dvportgroup-0")
                   ->vmEntry(Lan::EthAddr::parse(mac(0)).value());
    rest = status()->restStatus();
    trigger = em->getEntity<Event::Trigger>("sys/event/trigger/guestwatchvm");
  }

  void fill() {
    auto const status =
        em->getEntity<Orb::Dir>("guestwatch/status/session")->entityIs<Status>("1", "GuestWatch::Status");
    status->vCenterSessionStatusIs("vCenter")->sessionStateIs(VmwareVI::SessionState(2));
    status->vShieldSessionStatusIs("vShield");
    status->soapStatusIs("Soap")->requestsIs(120);
    status->restStatusIs("Rest");
    status->vsIs("vs");
    status->prevUrlIs("https://vcenter.lab/sdk");
    status->sessSmInitializedIs(true);
    for (int p = 0; p < kPortGroups; ++p) {
      auto const pg = status->portGroupIs(key("dvportgroup-", p));
      pg->pgNameIs(key("web-", p));
      pg->switchRefIs("dvs-1");
      pg->accessVlanIdIs(std::to_string(100 + p));
      pg->roleIs(standardRoleFactory(pg->name()));
    }
    auto const allowed = em->getEntity<Orb::Dir>("bridging/input/dynvlan/allowedvlan")
                             ->entityIs<Bridging::Input::AllowedVlans>("guestwatch-1", "Bridging::Input::AllowedVlans");
    for (int h = 0; h < kHosts; ++h) {
      for (int u = 0; u < kUplinks; ++u) {
        std::string const intf = key("Ethernet", kUplinks * h + u + 1);
        auto const entry = status->intfStatusIs(intf);
        entry->hostRefIs(key("host-", h));
        entry->switchIdIs("dvs-1");
        entry->hostNameIs(key("esx-", h) + ".lab");
        entry->pnicKeyIs(key("vmnic", u));
        entry->cpuDescriptionIs("Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
        entry->numCpusIs(2);
        entry->numCoresIs(32);
        entry->hostVendorIs("Dell Inc.");
        entry->hostModelIs("PowerEdge R640");
        entry->hostServiceTagIs("7XK2QM2");
        entry->switchMtuIs(1500);
        entry->uplinkNameIs(key("uplink", u + 1));
        entry->switchNameIs("dvs-lab");
        entry->datacenterIs("DC-Lab");
        std::string const pg = key("dvportgroup-", h % kPortGroups);
        auto const segment = entry->portGroupSegmentIs(pg, status->portGroup(pg));
        for (int v = 0; v < kVmsPerUplink; ++v) {
          int const vm = (kUplinks * h + u) * kVmsPerUplink + v;
          auto const vmEntry = segment->vmEntryIs(Lan::EthAddr::parse(mac(vm)).value(), key("vm-name-", vm));
          vmEntry->vmRefIs(key("vm-", vm));
          vmEntry->vnicNameIs("Network adapter 1");
          vmEntry->poweredOnIs(true);
        }
        allowed->vlansByIntfIdIs(Lan::IntfId(intf), std::to_string(100 + h % kPortGroups));
      }
    }
    em->getEntity<Orb::Dir>("bridging/input/dynvlan/vlan")
        ->entityIs<Bridging::Input::VlanIdSet>("guestwatch-1", "Bridging::Input::VlanIdSet")
        ->vlansIs("100-119");
    em->getEntity<Orb::Dir>("guestwatch/slice/running")->entityIs("1", "Orb::Dir");
  }

  Orb::TestLoop loop;
  fs::path dir;
  Ledger::EntityManager::Ptr em;
  VmEntry::Ptr changing;
  Event::Trigger::Ptr trigger;
  VmwareVI::RestStatus::Ptr rest;
};

World& world() {
  static World w;
  return w;
}

// The baseline: every kept entity serialised whole into one indented JSON text with sorted keys.
void BM_SerialiseWhole(benchmark::State& state) {
  World& w = world();
  std::size_t bytes = 0;
  for (auto _ : state) {
    Orb::JsonOwner entities(json_object());
    for (char const* path :
         {"guestwatch/status/session", "guestwatch/slice/running", "bridging/input/dynvlan/allowedvlan",
          "bridging/input/dynvlan/vlan", "sys/event/trigger/guestwatchvm"})
      json_object_set_new(entities.get(), path, Orb::dumpJson(*w.em->getEntity(path)));
    std::unique_ptr<char, decltype(&std::free)> text(json_dumps(entities.get(), JSON_INDENT(1) | JSON_SORT_KEYS),
                                                     &std::free);
    bytes = std::strlen(text.get());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerialiseWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One VM change as the state file sees it: the VM entry changes and is saved, then, a second later, the
// trigger's generation.
void BM_FlushOneVmChange(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.changing->poweredOnIs(!w.changing->poweredOn());
    w.em->stateFileFlush();
    w.trigger->genIdIs(w.trigger->genId() + 1);
    w.em->stateFileFlush();
  }
}
BENCHMARK(BM_FlushOneVmChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// At rest: the vShield heartbeat counts a request, and the state file saves it.
void BM_FlushAtRest(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.rest->requestsIs(w.rest->requests() + 1);
    w.em->stateFileFlush();
  }
}
BENCHMARK(BM_FlushAtRest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A port group comes and goes: the status itself changes, with its 5,000 interface entries.
void BM_FlushStatusChange(benchmark::State& state) {
  World& w = world();
  auto const status = w.status();
  for (auto _ : state) {
    if (status->portGroup("dvportgroup-moving"))
      status->portGroupDel("dvportgroup-moving");
    else
      status->portGroupIs("dvportgroup-moving")->pgNameIs("moving");
    w.em->stateFileFlush();
  }
}
BENCHMARK(BM_FlushStatusChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One interface's allowed VLANs change: the input that holds the 5,000 interfaces' VLANs changes.
void BM_FlushVlanChange(benchmark::State& state) {
  World& w = world();
  auto const allowed = w.em->getEntity<Orb::Dir>("bridging/input/dynvlan/allowedvlan")
                           ->entityPtr<Bridging::Input::AllowedVlans>("guestwatch-1");
  Lan::IntfId const intf(Orb::Name("Ethernet1"));
  for (auto _ : state) {
    allowed->vlansByIntfIdIs(intf, allowed->vlans(intf) == "100" ? "100,200" : "100");
    w.em->stateFileFlush();
  }
}
BENCHMARK(BM_FlushVlanChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first save after a start, which writes the whole state.
void BM_FlushFirstAfterAStart(benchmark::State& state) {
  World& w = world();
  w.em->stateFileFlush();
  for (auto _ : state) {
    state.PauseTiming();
    w.start();
    state.ResumeTiming();
    w.rest->requestsIs(w.rest->requests() + 1);
    w.em->stateFileFlush();
  }
}
BENCHMARK(BM_FlushFirstAfterAStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read calls this process has made.
double readCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string word; io >> word;)
    if (word == "syscr:") {
      double n = 0;
      io >> n;
      return n;
    }
  return 0;
}

// A process start reading the state file back, and the read calls it takes.
void BM_Load(benchmark::State& state) {
  World& w = world();
  w.em->stateFileFlush();
  double const before = readCalls();
  for (auto _ : state) w.start();
  state.counters["reads"] = (readCalls() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
