// The switch's entity types as the state database and the agent use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/TypeRegistry.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchCdp.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/switch/SwitchInterface.h"
#include "platform/switch/SwitchSystem.h"

namespace {

using Orb::Ptr;

// Each instantiation is a plain function with the same signature, so the table below can hold one
// test per type as a function pointer.
template <class T>
bool isA(Ptr<Orb::Entity> const& e) {
  return bool(Orb::ptrCast<T>(e));
}

TEST(SwitchModelTest, EveryMountedTypeIsMadeByItsNameAndReportsThatName) {
  struct Case {
    char const* typeName;
    bool (*isType)(Ptr<Orb::Entity> const&);
  };
  Case const cases[] = {
      {"Interface::AllEthPhyIntfStatusDir", isA<Interface::AllEthPhyIntfStatusDir>},
      {"Interface::EthLagIntfStatusDir", isA<Interface::EthLagIntfStatusDir>},
      {"Bridging::Config", isA<Bridging::Config>},
      {"Bridging::Input::AllowedVlans", isA<Bridging::Input::AllowedVlans>},
      {"Bridging::Input::VlanIdSet", isA<Bridging::Input::VlanIdSet>},
      {"Cdp::CdpConfig", isA<Cdp::CdpConfig>},
      {"System::NetStatus", isA<System::NetStatus>},
      {"Event::Trigger", isA<Event::Trigger>},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.typeName);
    // The entity is made from the type's name as text, so a type missing from the registry fails
    // here.
    auto e = Orb::newEntity(c.typeName, "slice1");
    ASSERT_TRUE(e);
    EXPECT_TRUE(c.isType(e));
    EXPECT_EQ(e->name(), "slice1");
    EXPECT_STREQ(e->orbTypeName(), c.typeName);
    // Compares the C++ type's own name with the registered one; renaming the class or moving its
    // namespace without changing the other shows up here.
    EXPECT_EQ(Orb::demangle(typeid(*e)), c.typeName);
  }
}

// Keeps the interface ids in the order they were told. A write and a removal leave the same kind
// of entry, so tests tell them apart by position.
struct VlansRecorder : Bridging::Input::AllowedVlans::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> seen;
  void onVlans(Lan::IntfId const& id) override { seen.push_back(id.stringValue()); }
};

TEST(SwitchModelTest, AllowedVlansWritersByInterfaceIdAreTheVlansCollection) {
  Ptr<Bridging::Input::AllowedVlans> allowed(new Bridging::Input::AllowedVlans("s"));
  Ptr<VlansRecorder> rec(new VlansRecorder(allowed));
  Lan::IntfId const eth1("Ethernet1");

  allowed->vlansByIntfIdIs(eth1, "10,20");
  allowed->vlansByIntfIdIs(eth1, "10,20");  // rewritten on every run: only a change is told
  EXPECT_EQ(allowed->vlans(eth1), "10,20");
  EXPECT_EQ(allowed->vlansByIntfIdDel(eth1), "10,20");
  EXPECT_EQ(allowed->vlansByIntfIdDel(eth1), "");  // an absent entry is harmless
  EXPECT_EQ(allowed->vlanCount(), 0u);
  // One entry comes from the first write and one from the removal that found something. The
  // repeated write and the second removal add none.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"Ethernet1", "Ethernet1"}));
}

// Pins the enumerators to their numbers, so inserting or reordering one fails here even though the
// code still compiles.
TEST(SwitchModelTest, ReadersCompareTheseNumbers) {
  EXPECT_EQ(static_cast<int>(Interface::LinkStatus::up), 2);
  EXPECT_EQ(static_cast<int>(Interface::LinkStatus::down), 1);
  EXPECT_EQ(static_cast<int>(Interface::IntfForwardingModel::lagMember), 3);
}

TEST(SwitchModelTest, StatisticsTextNamesEveryCounterInOrderAndReadsBack) {
  Interface::IntfStatistics stats;
  // The largest 64-bit value goes in the first counter and a non-zero one in the last, which tests
  // the full number range and both ends of the list.
  stats.inOctets = 18446744073709551615ull;
  stats.outErrors = 7;
  std::string const text = Interface::valueToStrep(stats);
  EXPECT_EQ(text,
            "IntfStatistics(inOctets=18446744073709551615, inUcastPkts=0, inMulticastPkts=0, inBroadcastPkts=0, "
            "inDiscards=0, inErrors=0, outOctets=0, outUcastPkts=0, outMulticastPkts=0, outBroadcastPkts=0, "
            "outDiscards=0, outErrors=7)");
  EXPECT_EQ(Interface::IntfStatistics::parse(text), stats);
  // These texts lack the closing parenthesis, carry a blank after it, or stop before all the
  // counters are given. The last one fails where the separator before the second counter is due.
  std::string const cut[] = {"", text.substr(0, text.size() - 1), text + " ", "IntfStatistics()",
                             "IntfStatistics(inOctets=1)"};
  for (auto const& bad : cut) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Interface::IntfStatistics::parse(bad));
  }
}

// A new status is told to the directory's reactors with its interface id already set: the reactor keys
// its watcher by it.
TEST(SwitchModelTest, NewInterfaceStatusCarriesItsIdWhenTold) {
  struct Rec : Interface::AllEthPhyIntfStatusDir::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::vector<std::string> ids;
    void onIntfStatus(Lan::IntfId const& id) override {
      // Looks the status up again during the call, so the record shows what the directory holds at
      // that moment: the new status after an insertion, nothing after a removal.
      auto status = notifier()->intfStatus(id);
      ids.push_back(status ? status->intfId().stringValue().stringValue() : "(gone)");
    }
  };
  Ptr<Interface::AllEthPhyIntfStatusDir> dir(new Interface::AllEthPhyIntfStatusDir("all"));
  Ptr<Rec> rec(new Rec(dir));
  Lan::IntfId const eth3("Ethernet3");
  // The id is passed twice, as the key in the directory and for the status itself. The reactor
  // reads it back from the status, not from the key it was told.
  auto status = dir->intfStatusIs(eth3, eth3);
  EXPECT_EQ(status->name(), "Ethernet3");
  dir->intfStatusDel(eth3);
  EXPECT_EQ(rec->ids, (std::vector<std::string>{"Ethernet3", "(gone)"}));
}

TEST(SwitchModelTest, ConfiguredVlansAreLookedUpByVlanId) {
  Ptr<Bridging::Config> config(new Bridging::Config("config"));
  config->vlanConfigIs(Vlan::VlanId(100));
  EXPECT_TRUE(config->vlanConfig(100));
  // Looking up an id that was not configured must give nothing, although 101 is a valid VLAN id.
  // The plain integers convert to `VlanId` implicitly.
  EXPECT_FALSE(config->vlanConfig(101));
  EXPECT_EQ(config->vlanConfig(100)->name(), "100");
}

// Saved state is read back through the value types' texts: keys, constructor inputs and values survive.
template <class T>
Ptr<T> reloaded(T const& saved) {
  Orb::JsonOwner const json(Orb::dumpJson(saved));
  // The new object gets only the saved name, so everything else a test finds in it must have come
  // from the JSON.
  Ptr<T> fresh(new T(saved.name()));
  fresh->orbLoadAttributes(json.get());
  return fresh;
}

TEST(SwitchModelTest, StateSurvivesDumpAndLoad) {
  Lan::IntfId const eth2("Ethernet2");
  Ptr<Interface::AllEthPhyIntfStatusDir> dir(new Interface::AllEthPhyIntfStatusDir("all"));
  auto status = dir->intfStatusIs(eth2, eth2);
  status->linkStatusIs(Interface::LinkStatus::up);
  status->forwardingModelIs(Interface::IntfForwardingModel::lagMember);
  Interface::IntfStatistics stats;
  // One counter is set and the rest stay 0. Comparing the whole block later also catches a value
  // restored into the wrong counter.
  stats.inErrors = 3;
  status->statsIs(stats);
  // The reloaded directory is a temporary that is released at the end of this statement, so the
  // checks below depend on what `again` holds.
  auto again = reloaded(*dir)->intfStatus(eth2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->intfId(), eth2);
  EXPECT_EQ(again->linkStatus(), Interface::LinkStatus::up);
  EXPECT_EQ(again->forwardingModel(), Interface::IntfForwardingModel::lagMember);
  EXPECT_EQ(again->stats(), stats);

  Ptr<Bridging::Config> config(new Bridging::Config("config"));
  // The optional is dereferenced without a test, which is valid only because this literal is a
  // well-formed address.
  config->bridgeMacAddrIs(*Lan::EthAddr::parse("00:1c:73:00:00:99"));
  // The highest id allowed, so the saved key is also tested at the edge of the range that parsing
  // accepts.
  config->vlanConfigIs(Vlan::VlanId(4094));
  auto configAgain = reloaded(*config);
  EXPECT_EQ(configAgain->bridgeMacAddr(), config->bridgeMacAddr());
  EXPECT_TRUE(configAgain->vlanConfig(4094));

  Ptr<Bridging::Input::AllowedVlans> allowed(new Bridging::Input::AllowedVlans("s"));
  // The list must come back as the same text, with the range "1-3" not expanded.
  allowed->vlansByIntfIdIs(eth2, "1-3,7");
  EXPECT_EQ(reloaded(*allowed)->vlans(eth2), "1-3,7");
}

}  // namespace
