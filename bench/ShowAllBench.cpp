// "show guestwatch all" at vCenter's maximum size: 2,500 hosts with two uplinks on one distributed switch,
// cabled to two switches, and 45,000 VMs with one vNIC each on published port groups (90,000 VM objects).
// Each host also has two VMkernel NICs, two standard port groups and its standard switch, and each uplink
// its interface-to-host record. Beside it, jansson alone building and writing the same document, in the
// same run, and "show guestwatch debug all" on the same inventory. Each case reports its
// peak resident growth over the resident size before it ran (largest of its runs; run one case per process,
// --benchmark_filter, so that memory another case freed does not hide growth).
#include <benchmark/benchmark.h>
#include <jansson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/BenchInventory.h"
#include "cli/ShowAll.h"
#include "cli/ShowAllSnapshot.h"
#include "cli/ShowDebug.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"

namespace {

using namespace GuestWatch;

// The counts divide evenly on purpose of the layout: 45,000 VMs over 2,500 hosts puts 18 on each
// host, and over 20 port groups puts 2,250 in each. Changing one count shifts these shares and the
// size of the document.
constexpr int kHosts = 2500;
constexpr int kVms = 45000;
constexpr int kPortGroups = 20;

using BenchInventory::key;
using BenchInventory::mac;

// The whole inventory is built in the constructor body. It can use vi, status and config there
// because their default initialisers, declared below, run before the body does.
struct World {
  World() {
    vi->dcRefTodcNameIs("dc-1", "DC-Lab");
    for (int p = 0; p < kPortGroups; ++p) {
      auto const pg = status->portGroupIs(key("dvportgroup-", p));
      pg->pgNameIs(key("web-", p));
      pg->accessVlanIdIs(std::to_string(100 + p));
      pg->roleIs(standardRoleFactory(pg->name()));
    }
    for (int h = 0; h < kHosts; ++h) {
      auto const host = vi->esxHostIs(key("host-", h));
      host->hostNameIs(key("esx-", h));
      host->dcRefIs("dc-1");
      for (int u = 0; u < 2; ++u) {
        auto const pnic = host->pnicIs(key("vmnic", u));
        pnic->switchIdIs("dvs-1");
        pnic->dvsNameIs("dvs-lab");
        pnic->uplinkNameIs(key("uplink", u + 1));
        pnic->peerSysNameIs(u ? "leaf-b" : "leaf-a");
        pnic->peerMgmtAddrIs(u ? "10.0.0.3" : "10.0.0.2");
        pnic->peerDevIdIs(u ? "leaf-b" : "leaf-a");
        // Both uplinks of a host name the same peer port, host 0 on Ethernet1 and host 1 on
        // Ethernet2, but on different switches. A port is therefore unique only within its switch.
        pnic->peerIntfIs(key("Ethernet", h + 1));
        // Numbers two entries a host without overlap: host 0 takes Ethernet1 and Ethernet2, host
        // 2,499 takes Ethernet4999 and Ethernet5000.
        auto const entry = vi->intfToEsxMapIs(key("Ethernet", 2 * h + u + 1));
        entry->hostRefIs(host->name());
        entry->vmnicKeyIs(pnic->name());
        auto const vmk = host->vnicIs(key("vmk", u));
        // VMs use indexes 0 to 44,999 for their MACs, so the VMkernel NICs start at kVms and take
        // 45,000 to 49,999.
        vmk->macAddressIs(mac(kVms + 2 * h + u));
        vmk->portGroupIs(u ? "VM Network" : "Management Network");
      }
      for (char const* name : {"Management Network", "VM Network"}) {
        auto const pg = host->portGroupIs(std::string("key-vim.host.PortGroup-") + name);
        pg->pgNameIs(name);
        pg->switchRefIs("key-vim.host.VirtualSwitch-vSwitch0");
      }
      host->vswitchIs("key-vim.host.VirtualSwitch-vSwitch0" + host->name().stringValue(), "vSwitch0");
    }
    for (int v = 0; v < kVms; ++v) {
      auto const vm = vi->vmIs(key("vm-", v));
      vm->vmNameIs(key("web-", v));
      vm->hostRefIs(key("host-", v % kHosts));
      // Every seventh VM, starting with VM 0, is powered off, so both power states occur in the
      // document.
      vm->powerStateIs(v % 7 != 0);
      auto const vnic = vm->vnicIs("4000");
      vnic->macAddressIs(mac(v));
      vnic->labelIs("Network adapter 1");
      vnic->portKeyIs(std::to_string(v));
      vnic->switchIdIs("dvs-1");
      // kPortGroups divides kHosts, so all VMs of one host share a port group: host 3 holds VMs 3,
      // 2503, 5003 and so on, each of which gives 3 modulo 20.
      vnic->portGroupIs(key("dvportgroup-", v % kPortGroups));
    }
    auto const viConfig = Orb::make<VmwareVI::ViConfig>("viConfig");
    viConfig->urlIs("https://vc.lab/sdk");
    config->entityPtrIs("viConfig", viConfig);
  }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Status::Ptr status{new Status("session")};
  Orb::Dir::Ptr config{new Orb::Dir("config")};
};

// Built on the first call and shared by the cases of the process. Each case calls it before its
// loop, so building the inventory is neither timed nor counted as growth. It is never deleted, so
// no teardown runs at exit.
World& world() {
  static World* const w = new World;
  return *w;
}

double statusKb(char const* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // For a line such as "VmRSS:   123456 kB", stod skips the blanks after the colon and stops at
  // the unit, giving 123456. A field that is not found gives 0.
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::stod(line.substr(line.find(':') + 1));
  return 0;
}

// Peak resident growth of one run: the peak is reset to the current size first.
template <class Run>
double peakGrowthMb(Run&& run) {
  // The stream is a temporary, destroyed at the end of this statement, which flushes the write.
  // The reset has thus reached the kernel before the resident size is read below.
  std::ofstream("/proc/self/clear_refs") << "5";
  double const before = statusKb("VmRSS:");
  run();
  return (statusKb("VmHWM:") - before) / 1024.0;
}

// A client that reads everything the agent writes.
class DrainedPair {
 public:
  DrainedPair() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    local = fds[0];
    peer_ = fds[1];
    // Started only after peer_ is set, since the thread reads it at once. The loop ends when recv
    // returns 0, at end of stream, or fails.
    reader_ = std::thread([this] {
      char buffer[1 << 16];
      while (recv(peer_, buffer, sizeof buffer, 0) > 0) {
      }
    });
  }
  // The order matters: shutting down the writing side lets the reader take what is still queued
  // and then see end of stream. Without it join would wait forever, and closing peer_ before the
  // join would pull the descriptor from under recv.
  ~DrainedPair() {
    shutdown(local, SHUT_WR);
    reader_.join();
    close(local);
    close(peer_);
  }
  int local;

 private:
  int peer_;
  std::thread reader_;
};

void BM_SnapshotRebuildAndWalk(benchmark::State& state) {
  World& w = world();
  double peak = 0;
  for (auto _ : state)
    peak = std::max(peak, peakGrowthMb([&] { benchmark::DoNotOptimize(statusAllOf(w.vi, *w.status, {})); }));
  state.counters["peakGrowthMB"] = peak;
}

// These overloads let commandCase take either kind of text. Both return a view, so the caller must
// keep the text alive while it uses the result.
std::string_view textOf(JsonText const& text) { return text.get(); }
std::string_view textOf(std::string const& text) { return text; }

// One command as the session runs it: the text `makeText` builds, written to a client that reads it all;
// the text goes once it is written, as the session lets it go, while the client still reads.
template <class MakeText>
void commandCase(benchmark::State& state, MakeText makeText) {
  double peak = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    DrainedPair pair;
    auto const fd = static_cast<Orb::U32>(pair.local);
    Agent::socketOpenIs(fd);
    peak = std::max(peak, peakGrowthMb([&] {
                      {
                        // Held in a named variable because `written` only points into it. The byte
                        // count is copied out, as nothing else outlives this block.
                        auto const text = makeText();
                        std::string_view const written = textOf(text);
                        bytes = written.size();
                        Agent::writeAll(fd, written);
                      }
                      while (Agent::socketQueued(fd) > 0) Orb::activityManager()->runOnce(1);
                    }));
    // Comes before the pair's destructor closes the descriptor at the end of the iteration; the
    // next socketpair may be given the same number again.
    Agent::releaseSocket(fd);
  }
  state.counters["peakGrowthMB"] = peak;
  // Decimal megabytes of the last run's text, whereas the peak above is in units of 1024 * 1024
  // bytes.
  state.counters["documentMB"] = static_cast<double>(bytes) / 1e6;
}

// What the session's doShowAll does: snapshot, document, text, write.
void BM_ShowAllCommand(benchmark::State& state) {
  World& w = world();
  // The pointer from statusAllOf is a temporary that lasts until showAllText has returned its
  // text, and is gone before commandCase starts writing.
  commandCase(state, [&] { return showAllText(*statusAllOf(w.vi, *w.status, {}), false, w.status, w.config); });
}

// What the session's doDebugAll does: document, text, write.
void BM_DebugAllCommand(benchmark::State& state) {
  World& w = world();
  commandCase(state, [&] { return debugAllText(*w.vi); });
}

// json_object_set_new takes over the reference to the new string, so there is nothing to release
// here. A key already present gets its value replaced.
void setText(json_t* o, char const* k, std::string const& v) { json_object_set_new(o, k, json_string(v.c_str())); }

// jansson alone: the same document straight from the inventory, written with blocking sends.
void BM_BareJansson(benchmark::State& state) {
  World& w = world();
  double peak = 0;
  for (auto _ : state) {
    DrainedPair pair;
    peak = std::max(peak, peakGrowthMb([&] {
                      // One pass groups the VMs by host, so the 5,000 uplinks need not each scan
                      // 45,000 VMs. The plain pointers stay valid because the inventory keeps the
                      // VMs and does not change during the run. The map is part of the measured
                      // growth.
                      std::unordered_map<std::string, std::vector<VmwareVI::Vm const*>> byHost;
                      for (auto vm = w.vi->vmIteratorConst(); vm; ++vm) byHost[vm->hostRef()].push_back(vm.ptr().ptr());
                      json_t* root = json_object();
                      json_t* switches = json_object();
                      for (auto host = w.vi->esxHostIteratorConst(); host; ++host) {
                        for (auto pnic = host->pnicIteratorConst(); pnic; ++pnic) {
                          std::string const sw =
                              pnic->peerSysName().stringValue() + "(" + pnic->peerMgmtAddr().stringValue() + ")";
                          // The first uplink cabled to a switch creates its object, and later ones
                          // find it. The pointer is borrowed in both cases, because `switches`
                          // owns the object once it is set.
                          json_t* swObject = json_object_get(switches, sw.c_str());
                          if (!swObject) {
                            swObject = json_object();
                            json_object_set_new(swObject, "intfs", json_object());
                            json_object_set_new(switches, sw.c_str(), swObject);
                          }
                          json_t* intf = json_object();
                          setText(intf, "hostName", host->hostName());
                          setText(intf, "switchName", pnic->dvsName());
                          setText(intf, "uplinkName", pnic->uplinkName());
                          json_t* vms = json_object();
                          // A host's VMs are written under both of its uplinks, which turns 45,000
                          // VMs into 90,000 objects, 18 per uplink.
                          for (auto const* vm : byHost[host.key().stringValue()]) {
                            for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
                              // Used without a null check: World enters each port group that its
                              // vNICs refer to.
                              auto const pg = w.status->portGroup(vnic->portGroup());
                              json_t* o = json_object();
                              setText(o, "vmName", vm->vmName());
                              setText(o, "vNic", vnic->label());
                              setText(o, "macAddress", vnic->macAddress());
                              setText(o, "portGroup", pg->pgName());
                              setText(o, "vlan", pg->accessVlanId());
                              setText(o, "powerStatus", vm->powerState() ? "up" : "down");
                              json_object_set_new(o, "inVmotion", json_boolean(vm->inVmotion()));
                              setText(o, "failoverToleranceState", "notConfigured");
                              setText(o, "vmType", "virtualMachine");
                              setText(o, "host", host->hostName());
                              setText(o, "switch", pnic->dvsName());
                              // This name and the vCenter URL below repeat what World enters, so
                              // they must be changed together with it to keep the documents alike.
                              setText(o, "datacenter", "DC-Lab");
                              setText(o, "interface", pnic->peerIntf());
                              setText(o, "vCenterUrl", "https://vc.lab/sdk");
                              json_object_set_new(o, "nsxConnected", json_false());
                              json_object_set_new(vms, vnic->macAddress().charPtr(), o);
                            }
                          }
                          json_object_set_new(intf, "vms", vms);
                          // Keyed by peer port, which holds one entry per host within a switch, so
                          // no uplink replaces another.
                          json_object_set_new(json_object_get(swObject, "intfs"), pnic->peerIntf().charPtr(), intf);
                        }
                      }
                      json_object_set_new(root, "_renderMode", json_string("summary"));
                      json_object_set_new(root, "switches", switches);
                      char* text = json_dumps(root, 0);
                      // The tree is released before sending, so only the text is held while the
                      // client reads. The peak still covers the moment when tree and text exist
                      // together.
                      json_decref(root);
                      std::string_view rest(text);
                      while (!rest.empty()) {
                        // A send may accept only part of the text: if 60 of 100 bytes go, the view
                        // moves on and the next call offers the other 40. MSG_NOSIGNAL makes a
                        // closed peer an error return instead of a SIGPIPE that would end the
                        // process.
                        ssize_t const n = send(pair.local, rest.data(), rest.size(), MSG_NOSIGNAL);
                        if (n <= 0) break;
                        rest.remove_prefix(static_cast<std::size_t>(n));
                      }
                      // json_dumps allocates the text for the caller to free, and `rest` points
                      // into it, so this has to follow the loop.
                      free(text);
                    }));
  }
  state.counters["peakGrowthMB"] = peak;
}

}  // namespace

// Cases run in the order registered here, so in a full run this one builds the shared inventory.
// The fixed count makes each reported peak the largest of three runs.
BENCHMARK(BM_BareJansson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShowAllCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DebugAllCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SnapshotRebuildAndWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
