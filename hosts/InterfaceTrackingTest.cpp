// Which interfaces get a watcher: the CDP flag and the status directories, per key and in full passes, the
// sweeps of left-over status entries, and the replays of a rebound input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/HostsTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

enum class Flag { absent, off, on };
enum class Dir { absent, present, replaced };

struct Case {
  Flag cdp;
  Dir dir;
  bool tracked;
};

// Ethernet and port-channel alike: the watcher exists exactly while the key is enabled and has a status,
// and it watches that status; a replaced status gets a new watcher, the old one cleaned up.
template <class Kind>
void runTrackingTable() {
  Case const cases[] = {
      {Flag::absent, Dir::absent, false}, {Flag::absent, Dir::present, false}, {Flag::absent, Dir::replaced, false},
      {Flag::off, Dir::absent, false},    {Flag::off, Dir::present, false},    {Flag::off, Dir::replaced, false},
      {Flag::on, Dir::absent, false},     {Flag::on, Dir::present, true},      {Flag::on, Dir::replaced, true}};
  for (auto const& c : cases) {
    World w;
    w.build();
    SessionTest::Traces traces;
    if (c.cdp != Flag::absent) Kind::enable(w, c.cdp == Flag::on);
    Orb::Ptr<Orb::Entity const> watched;
    if (c.dir != Dir::absent) watched = Kind::status(w);
    if (c.dir == Dir::replaced) {
      w.sm->hasNotificationActiveIs(false);
      Kind::drop(w);
      watched = Kind::status(w);
      w.sm->hasNotificationActiveIs(true);
      Kind::notify(w);
    }
    auto const held = Kind::watcher(w);
    ASSERT_EQ(bool(held), c.tracked) << int(c.cdp) << " " << int(c.dir);
    if (held) {
      EXPECT_EQ(Kind::watched(*held), watched);
    }
    auto const m = traces.messages();
    bool const replacedTrace =
        std::any_of(m.begin(), m.end(), [](auto const& t) { return t.starts_with("Deleted existing SM for "); });
    EXPECT_EQ(replacedTrace, c.tracked && c.dir == Dir::replaced) << int(c.cdp) << " " << int(c.dir);
    // Leaving the CDP list takes the watcher and, through its clean-up, its entries.
    Kind::enable(w, false);
    EXPECT_FALSE(Kind::watcher(w));
    EXPECT_FALSE(w.status->intfStatus(Kind::name));
  }
}

struct Ethernet {
  static constexpr char const* name = "Ethernet1";
  static void enable(World& w, bool on) { w.cdpIntf(name, on); }
  static Orb::Ptr<Orb::Entity const> status(World& w) { return w.eth(name); }
  static void drop(World& w) { w.phy->intfStatusDel(Lan::IntfId(name)); }
  static void notify(World& w) { w.sm->handleEthIntfStatus(Lan::IntfId(name)); }
  static EthIntfStatusSm::Ptr watcher(World& w) { return w.sm->ethIntfStatusSm(Lan::IntfId(name)); }
  static Orb::Ptr<Orb::Entity const> watched(EthIntfStatusSm const& sm) { return sm.inputs().intfStatus.value; }
};

struct PortChannel {
  static constexpr char const* name = "Port-Channel1";
  static void enable(World& w, bool on) { w.cdpLag(name, on); }
  static Orb::Ptr<Orb::Entity const> status(World& w) { return w.portChannel(name, {}); }
  static void drop(World& w) { w.lag->intfStatusDel(Lan::IntfId(name)); }
  static void notify(World& w) { w.sm->handleEthLagIntfStatus(Lan::IntfId(name)); }
  static EthLagIntfStatusSm::Ptr watcher(World& w) { return w.sm->ethLagIntfStatusSm(Lan::IntfId(name)); }
  static Orb::Ptr<Orb::Entity const> watched(EthLagIntfStatusSm const& sm) {
    return sm.inputs().ethLagIntfStatus.value;
  }
};

TEST(InterfaceTrackingTest, AnEthernetInterfaceIsTrackedWhileEnabledWithAStatus) { runTrackingTable<Ethernet>(); }

TEST(InterfaceTrackingTest, APortChannelIsTrackedWhileEnabledWithAStatus) { runTrackingTable<PortChannel>(); }

TEST(InterfaceTrackingTest, AStatusRemovedTakesItsWatcher) {
  World w;
  w.cdpIntf("Ethernet1");
  w.eth("Ethernet1");
  w.build();
  ASSERT_TRUE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")));
  w.phy->intfStatusDel(Lan::IntfId("Ethernet1"));
  EXPECT_FALSE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")));
  EXPECT_FALSE(w.mapEntry("Ethernet1"));
}

// Left-overs of an earlier run, none enabled: Ethernet7, Port-Channel5 and its member Ethernet9, and
// ethernet3, which the case-sensitive prefix test keeps. Ethernet1 and Port-Channel2's member Ethernet2
// are accounted for.
TEST(InterfaceTrackingTest, StartUpSweepsTheEntriesNoEnabledInterfaceAccountsFor) {
  World w;
  for (auto const& [name, lagName] : std::vector<std::pair<char const*, char const*>>{
           {"Ethernet7", ""}, {"Port-Channel5", ""}, {"Ethernet9", "Port-Channel5"}, {"ethernet3", ""}})
    w.entry(name, lagName);
  w.cdpIntf("Ethernet1");
  w.eth("Ethernet1");
  w.cdpIntf("Ethernet4", false);
  w.entry("Ethernet4");
  w.cdpLag("Port-Channel2");
  w.portChannel("Port-Channel2", {"Ethernet2"});
  SessionTest::Traces traces;
  w.build();
  std::vector<std::string> names;
  for (auto it = w.status->intfStatusIteratorConst(); it; ++it) names.push_back(it.key().stringValue());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ethernet1", "Ethernet2", "Port-Channel2", "Port-Channel5", "ethernet3"}));
  auto const m = traces.messages();
  EXPECT_EQ(std::count(m.begin(), m.end(), "Delete stale lag member Ethernet9 from Port-Channel5"), 1);
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](auto const& t) { return t.starts_with("Delete stale lag member"); }),
            1);

  // The whole-collection notifications that follow change nothing.
  auto const eth1 = w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1"));
  auto const pc2 = w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel2"));
  traces.clear();
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")), eth1);
  EXPECT_EQ(w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel2")), pc2);
  for (auto const& t : traces.recent()) EXPECT_FALSE(t.starts_with("Deleted existing SM for ")) << t;
}

TEST(InterfaceTrackingTest, AMemberEntryGoesAtTheNextFullPassOnceItsPortChannelNoLongerListsIt) {
  World w;
  w.cdpLag("Port-Channel2");
  auto const pc = w.portChannel("Port-Channel2", {"Ethernet2"});
  w.build();
  w.sm->handleLagNames();
  ASSERT_TRUE(w.status->intfStatus("Ethernet2"));
  w.sm->hasNotificationActiveIs(false);  // the member's own clean-up is not what is tested here
  pc->memberDel(Lan::IntfId("Ethernet2"));
  w.sm->hasNotificationActiveIs(true);
  w.sm->handleLagNames();
  EXPECT_FALSE(w.status->intfStatus("Ethernet2"));
  EXPECT_TRUE(w.status->intfStatus("Port-Channel2"));
}

TEST(InterfaceTrackingTest, ARebindingReplaysTheWholeInput) {
  World w;
  w.cdpIntf("Ethernet1");
  w.eth("Ethernet1");
  w.build();
  auto const before = w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1"));

  // Another CDP configuration: Ethernet1 off, Port-Channel1 on (the pass walks the new keys).
  Cdp::CdpConfig::Ptr other(new Cdp::CdpConfig("other"));
  other->intfNamesIs(Lan::IntfId("Ethernet1"), false);
  other->lagNamesIs(Lan::IntfId("Port-Channel1"), true);
  w.portChannel("Port-Channel1", {});
  w.sm->inputIs<&HostNwInfoSmInputs::cdpConfig>(other);
  EXPECT_FALSE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")));
  EXPECT_TRUE(w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel1")));

  // Another Ethernet directory with its own Ethernet1: a new watcher on it.
  w.sm->inputIs<&HostNwInfoSmInputs::cdpConfig>(w.cdp);
  Interface::AllEthPhyIntfStatusDir::Ptr phy(new Interface::AllEthPhyIntfStatusDir("phy2"));
  auto const status = phy->intfStatusIs(Lan::IntfId("Ethernet1"), Lan::IntfId("Ethernet1"));
  w.sm->inputIs<&HostNwInfoSmInputs::ethPhyIntfStatusDir>(phy);
  ASSERT_TRUE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")));
  EXPECT_NE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")), before);
  EXPECT_EQ(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1"))->inputs().intfStatus.value, status);

  // Another port-channel directory without Port-Channel1.
  w.sm->inputIs<&HostNwInfoSmInputs::ethLagIntfStatusDir>(Orb::Ptr(new Interface::EthLagIntfStatusDir("lag2")));
  EXPECT_FALSE(w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel1")));
}

}  // namespace
}  // namespace GuestWatch::HostsTest
