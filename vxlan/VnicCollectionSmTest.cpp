// Each host's VTEP address, whatever the order in which its vmknic, the VTEP port group, its name and its
// registration arrive; and taken back when the vmknic leaves the VTEP.
#include "vxlan/VnicCollectionSm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vxlan/VxlanTestSupport.h"

namespace {

using namespace GuestWatch;
using Strings = std::vector<std::string>;

constexpr char kPg[] = "dvportgroup-4";
constexpr char kVtepName[] = "vxw-vmknicPg-dvs-1-120";
constexpr char kSwitch[] = "dvs-1";
constexpr char kHost[] = "host-1";

struct World : VxlanTest::Session {
  SessionTest::Traces traces;

  VmwareVI::EsxHost::Ptr host(char const* key) {
    auto const held = vi.esxHost(key);
    return held ? held : vi.esxHostIs(key);
  }
  // A vmknic filled as the inventory fills a record: its address, then its port group.
  VmwareVI::Vnic::Ptr vmknic(char const* device, char const* ip, char const* pg = kPg, char const* hostKey = kHost) {
    auto const nic = host(hostKey)->vnicIs(device);
    nic->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse(ip));
    nic->portGroupIs(pg);
    return nic;
  }
  void ipIs(char const* device, char const* ip, char const* hostKey = kHost) {
    vi.esxHost(hostKey)->vnic(device)->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse(ip));
  }
  // The VTEP port group of dvs-1 in the inventory: made, named, then given its switch (which registers it).
  void vtepPortGroup() {
    auto const pg = vi.portGroupIs(kPg);
    pg->pgNameIs(kVtepName);
    pg->switchRefIs(kSwitch);
  }
  // The address dvs-1's VTEP holds for the host; "-" without an entry.
  std::string address(char const* hostKey = kHost) const {
    auto const vtep = status.vtep(kSwitch);
    auto const nic = vtep ? vtep->vtepHostNic(hostKey) : nullptr;
    if (!nic) return "-";
    std::ostringstream text;
    text << nic->ipAddr();
    return text.str();
  }
  std::size_t lines(std::string const& prefix) const {
    auto const all = traces.messages();
    return std::count_if(all.begin(), all.end(), [&](std::string const& m) { return m.starts_with(prefix); });
  }
  VnicCollectionSm::Ptr vnics(char const* hostKey = kHost) const {
    auto const esx = sm->esxSm(hostKey);
    return esx ? esx->vnicCollectionSm() : nullptr;
  }
  std::size_t resolvers(char const* hostKey = kHost) const {
    auto const c = vnics(hostKey);
    return c ? c->vtepIpResolverSms() : 0;
  }
};

struct Arrivals : World {
  std::map<std::string, std::function<void()>> const steps = {
      {"creation", [this] { vi.portGroupIs(kPg); }},
      {"naming", [this] { vi.portGroup(kPg)->pgNameIs(kVtepName); }},
      {"registration", [this] { vi.portGroup(kPg)->switchRefIs(kSwitch); }},
      {"vmknic", [this] { vmknic("vmk1", "10.20.30.11/24"); }},
  };
};

// Every order of the four arrivals (the port group's name and switch come after the port group).
std::vector<Strings> orders() {
  Strings order = {"creation", "naming", "registration", "vmknic"};
  std::vector<Strings> all;
  do {
    auto const at = [&](char const* s) { return std::find(order.begin(), order.end(), s); };
    if (at("creation") < at("naming") && at("creation") < at("registration")) all.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return all;
}

TEST(VnicCollectionSmTest, EveryArrivalOrderWritesTheAddressOnceAndLeavesNoResolver) {
  auto const all = orders();
  ASSERT_EQ(all.size(), 8u);
  for (auto const& order : all) {
    std::string text;
    for (auto const& s : order) text += s + " ";
    SCOPED_TRACE(text);
    Arrivals a;
    for (auto const& step : order) a.steps.at(step)();
    EXPECT_EQ(a.address(), "10.20.30.11/24");
    EXPECT_EQ(a.lines("Assigned vtep ip "), 1u);
    EXPECT_EQ(a.lines("Deferring VTEP IP assignment"), order.front() == "vmknic" ? 1u : 0u);
    EXPECT_EQ(a.resolvers(), 0u);
  }
}

TEST(VnicCollectionSmTest, AWaitingVmknicsAddressChangesMakeNoSecondResolver) {
  World w;
  w.vmknic("vmk1", "10.20.30.11/24");
  w.ipIs("vmk1", "10.20.30.21/24");
  w.ipIs("vmk1", "10.20.30.31/24");
  EXPECT_EQ(w.lines("Deferring VTEP IP assignment"), 1u);
  EXPECT_EQ(w.resolvers(), 1u);
  w.vtepPortGroup();
  EXPECT_EQ(w.address(), "10.20.30.31/24");
  EXPECT_EQ(w.resolvers(), 0u);
}

TEST(VnicCollectionSmTest, AnAddressChangeRewritesTheSameEntry) {
  World w;
  w.vtepPortGroup();
  w.vmknic("vmk1", "10.20.30.11/24");
  auto const entry = w.status.vtep(kSwitch)->vtepHostNic(kHost);
  w.ipIs("vmk1", "10.20.30.99/24");
  EXPECT_EQ(w.address(), "10.20.30.99/24");
  EXPECT_EQ(w.status.vtep(kSwitch)->vtepHostNic(kHost), entry);
  EXPECT_EQ(w.status.vtep(kSwitch)->vtepHostNics(), 1u);
}

TEST(VnicCollectionSmTest, TwoHostsGetAnEntryEachUnderTheirInventoryKeys) {
  World w;
  w.vtepPortGroup();
  w.vmknic("vmk1", "10.20.30.11/24", kPg, "host-1");
  w.vmknic("vmk1", "10.20.30.12/24", kPg, "host-2");
  EXPECT_EQ(w.address("host-1"), "10.20.30.11/24");
  EXPECT_EQ(w.address("host-2"), "10.20.30.12/24");
  w.vi.esxHostDel("host-1");
  EXPECT_EQ(w.address("host-1"), "-");
  EXPECT_EQ(w.address("host-2"), "10.20.30.12/24");
}

// One entry per host: the vmknic handled last holds it, and the other takes it back when that one goes.
TEST(VnicCollectionSmTest, TwoVmknicsOfAHostOnTheVtepShareOneEntry) {
  World w;
  w.vtepPortGroup();
  w.vmknic("vmk1", "10.20.30.11/24");
  w.vmknic("vmk2", "10.20.30.51/24");
  EXPECT_EQ(w.address(), "10.20.30.51/24");
  EXPECT_EQ(w.status.vtep(kSwitch)->vtepHostNics(), 1u);
  w.vi.esxHost(kHost)->vnicDel("vmk2");
  EXPECT_EQ(w.address(), "10.20.30.11/24");
  w.vi.esxHost(kHost)->vnicDel("vmk1");
  EXPECT_EQ(w.address(), "-");
}

// The entry goes with the vmknic's address, whichever way the vmknic leaves the VTEP.
TEST(VnicCollectionSmTest, AVmknicLeavingTheVtepTakesItsAddressBack) {
  struct Case {
    char const* what;
    std::function<void(World&)> leave;
  };
  std::vector<Case> const cases = {
      {"removed", [](World& w) { w.vi.esxHost(kHost)->vnicDel("vmk1"); }},
      {"host removed", [](World& w) { w.vi.esxHostDel(kHost); }},
      {"moved to a missing port group",
       [](World& w) { w.vi.esxHost(kHost)->vnic("vmk1")->portGroupIs("dvportgroup-9"); }},
      {"moved to another port group",
       [](World& w) {
         w.vi.portGroupIs("dvportgroup-1")->pgNameIs("dv-web");
         w.vi.esxHost(kHost)->vnic("vmk1")->portGroupIs("dvportgroup-1");
       }},
      {"off any port group", [](World& w) { w.vi.esxHost(kHost)->vnic("vmk1")->portGroupIs(""); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.vtepPortGroup();
    w.vmknic("vmk1", "10.20.30.11/24");
    ASSERT_EQ(w.address(), "10.20.30.11/24");
    c.leave(w);
    EXPECT_EQ(w.address(), "-");
    EXPECT_TRUE(w.status.vtep(kSwitch));
  }
}

// A port group present without a VTEP role keeps the vmknic waiting only while it may still become one.
TEST(VnicCollectionSmTest, APresentPortGroupKeepsAResolverOnlyWhileItMayBecomeAVtep) {
  struct Case {
    char const* what;
    std::function<void(World&)> before;  // the port group when the vmknic names it
    std::function<void(World&)> after;   // what then happens to it
    std::size_t waiting;                 // resolvers after `after`
    char const* address;
  };
  auto const named = [](char const* n) { return [n](World& w) { w.vi.portGroup(kPg)->pgNameIs(n); }; };
  auto const nothing = [](World&) {};
  std::vector<Case> const cases = {
      {"unnamed, then named otherwise", nothing, named("dv-web"), 0, "-"},
      {"unnamed, then registered", nothing, [](World& w) { w.vtepPortGroup(); }, 0, "10.20.30.11/24"},
      {"VTEP name, still waiting", named(kVtepName), nothing, 1, "-"},
      {"VTEP name, then registered", named(kVtepName), [](World& w) { w.vi.portGroup(kPg)->switchRefIs(kSwitch); }, 0,
       "10.20.30.11/24"},
      {"another name", named("dv-web"), nothing, 0, "-"},
      {"bound to a logical switch", [](World& w) { w.segment("virtualwire-1", {kPg}); }, nothing, 0, "-"},
      {"VTEP name, then bound to a logical switch", named(kVtepName),
       [](World& w) { w.segment("virtualwire-1", {kPg}); }, 0, "-"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.vi.portGroupIs(kPg);
    c.before(w);
    w.vmknic("vmk1", "10.20.30.11/24");
    c.after(w);
    EXPECT_EQ(w.resolvers(), c.waiting);
    EXPECT_EQ(w.address(), std::string(c.address));
    EXPECT_EQ(w.lines("Deferring VTEP IP assignment"), 0u);
  }
}

// Removed while its resolver waits, the vmknic takes the resolver with it: one re-added under its name gets a
// resolver of its own, and its address once the port group comes.
TEST(VnicCollectionSmTest, AVmknicReAddedUnderItsNameWhileItsResolverWaitsIsResolvedAfresh) {
  World w;
  w.vmknic("vmk1", "10.20.30.11/24");
  ASSERT_EQ(w.resolvers(), 1u);
  w.vi.esxHost(kHost)->vnicDel("vmk1");
  EXPECT_EQ(w.resolvers(), 0u);
  EXPECT_NO_THROW(w.vmknic("vmk1", "10.20.30.12/24"));
  ASSERT_EQ(w.resolvers(), 1u);
  EXPECT_EQ(w.vnics()->vtepIpResolverSm("vmk1")->inputs().vnic.value, w.vi.esxHost(kHost)->vnic("vmk1"));
  w.vtepPortGroup();
  EXPECT_EQ(w.address(), "10.20.30.12/24");
  EXPECT_EQ(w.resolvers(), 0u);
}

// The inventory replacing a vmknic object while no notification reached the collection: the machine and
// the resolver of the old object give way to new ones, with no name-in-use refusal.
TEST(VnicCollectionSmTest, AnotherVmknicObjectUnderAWaitingNameReplacesItsMachines) {
  World w;
  w.vi.portGroupIs(kPg);
  w.vmknic("vmk1", "10.20.30.11/24");
  auto const collection = w.vnics();
  ASSERT_TRUE(collection->vtepIpResolverSm("vmk1"));
  collection->hasNotificationActiveIs(false);
  auto const host = w.vi.esxHost(kHost);
  host->vnicDel("vmk1");
  auto const fresh = host->vnicIs("vmk1");
  fresh->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse("10.20.30.12/24"));
  fresh->portGroupIs(kPg);
  collection->hasNotificationActiveIs(true);
  EXPECT_NO_THROW(collection->handleVnic());
  EXPECT_EQ(collection->portGroupSm("vmk1")->inputs().vnic.value, fresh);
  ASSERT_TRUE(collection->vtepIpResolverSm("vmk1"));
  EXPECT_EQ(collection->vtepIpResolverSm("vmk1")->inputs().vnic.value, fresh);
  w.vi.portGroup(kPg)->pgNameIs(kVtepName);
  w.vi.portGroup(kPg)->switchRefIs(kSwitch);
  EXPECT_EQ(w.address(), "10.20.30.12/24");
}

// Waiting resolvers hear only the key they await: other port groups arriving visit none of them.
TEST(VnicCollectionSmTest, AWaitingResolverHearsOnlyItsVmknicsPortGroup) {
  World w;
  for (char const* host : {"host-1", "host-2", "host-3"}) w.vmknic("vmk1", "10.20.30.11/24", "dvportgroup-8", host);
  w.traces.clear();
  for (char const* pg : {"dvportgroup-1", "dvportgroup-2", "dvportgroup-3"}) w.vi.portGroupIs(pg);
  for (auto const& m : w.traces.recent()) EXPECT_FALSE(m.starts_with("void GuestWatch::VtepIpResolverSm")) << m;
  // Moved while waiting: the new key is awaited, the old one no longer.
  w.vi.esxHost("host-1")->vnic("vmk1")->portGroupIs(kPg);
  w.vi.portGroupIs("dvportgroup-8")->pgNameIs("dv-other");
  EXPECT_EQ(w.resolvers("host-1"), 1u);
  EXPECT_EQ(w.resolvers("host-2"), 0u);
  w.vtepPortGroup();
  EXPECT_EQ(w.address("host-1"), "10.20.30.11/24");
  EXPECT_EQ(w.resolvers("host-1"), 0u);
  EXPECT_EQ(w.sm->portGroupWaiters(w.inputs.status)->waiters(), 0u);
}

TEST(VnicCollectionSmTest, AVmknicWithoutPortGroupIsNotLookedAt) {
  World w;
  w.vtepPortGroup();
  w.host(kHost)->vnicIs("vmk1")->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse("10.20.30.11/24"));
  EXPECT_EQ(w.lines("Received portgroup "), 0u);
  EXPECT_EQ(w.resolvers(), 0u);
  EXPECT_EQ(w.address(), "-");
}

}  // namespace
