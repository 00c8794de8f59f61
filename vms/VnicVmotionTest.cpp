// vMotion: temporary port groups on the destination's interfaces while the VM moves, and the move's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "vms/VmEntryTestWorld.h"

namespace {

using namespace GuestWatch;
using Texts = std::vector<std::string>;

// The parts in order: VM name, destination host name, port group name and MAC address, with no
// separator.
char const kTemp[] = "web01esx07VM Network00:50:56:aa:bb:cc";

struct Moving : VmEntryTest::World {
  // Places the entry on Ethernet1 before any move, because a start marks only an entry that
  // exists. The messages and the trigger of that placement are read off, so a test sees just its
  // own.
  Moving() {
    auto const pg = vi.portGroup("dvportgroup-1");
    pg->pgNameIs("VM Network");
    pg->trunkIs(true);
    pg->trunkAllowedVlansIs("10-20");
    host("host-7", "esx07");
    intf("Ethernet1");
    intf("Ethernet11", "host-7");
    vnicSm()->doUpdateVmEntry();
    messages();
    triggered();
  }
  void start(char const* dst = "host-7") {
    // The destination must be set first: the flag's change starts the move at once and looks the
    // host up, whereas a new destination alone runs no handler.
    vm->vmotionDstIs(dst);
    vm->inVmotionIs(true);
  }
  void land() {
    // The host changes while the flag is still set. In the other order, the end would first place
    // the entry behind the source host again.
    vm->hostRefIs(vm->vmotionDst());
    vm->inVmotionIs(false);
  }
  std::vector<std::string> portGroups() const {
    Texts keys;
    for (auto it = status.portGroupIteratorConst(); it; ++it) keys.push_back(it.key().stringValue());
    return keys;
  }
};

struct VmotionTest : ::testing::Test, Moving {};

TEST_F(VmotionTest, AStartPreparesTheDestinationAndMarksTheSource) {
  start();
  auto const temp = status.portGroup(kTemp);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->pgName(), kTemp);
  EXPECT_TRUE(temp->trunk());
  EXPECT_EQ(temp->trunkAllowedVlans(), "10-20");
  // This value comes with the status's copy of dvportgroup-1, from which the start takes all VLAN
  // fields.
  EXPECT_EQ(temp->accessVlanId(), "100");
  EXPECT_NE(temp->role(), nullptr);
  EXPECT_EQ(vnicSm()->vmotionPg(), kTemp);
  auto const segment = status.intfStatus("Ethernet11")->portGroupSegment(kTemp);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->portGroup(), temp);
  // The destination's segment is prepared empty; the VM's entry stays at the source until the
  // landing.
  EXPECT_EQ(segment->vmEntrys(), 0u);
  EXPECT_TRUE(entry("Ethernet1", "dvportgroup-1")->inVmotion());
  EXPECT_EQ(segments("Ethernet1"), Texts{"dvportgroup-1"});
  EXPECT_EQ(messages(), Texts{});
  EXPECT_FALSE(triggered());
}

TEST_F(VmotionTest, TheEndMovesTheEntryAndRemovesTheTemporaryGroup) {
  start();
  land();
  // The landing (hostRef) and the end (inVmotion) each run the placement.
  EXPECT_EQ(messages(), (Texts{"DEL VM Network Ethernet1", "ADD VM Network Ethernet11", "ADD VM Network Ethernet11"}));
  EXPECT_EQ(segments("Ethernet1"), Texts{});
  EXPECT_EQ(segments("Ethernet11"), Texts{"dvportgroup-1"});
  EXPECT_FALSE(entry("Ethernet11", "dvportgroup-1")->inVmotion());
  EXPECT_EQ(status.portGroup(kTemp), nullptr);
  EXPECT_EQ(vnicSm()->vmotionPg(), "");
}

TEST_F(VmotionTest, AFailedMoveIsTracedWhenItEnds) {
  SessionTest::Traces traces;
  Orb::traceSettingsIs("GuestWatch/1-9");
  start();
  vm->vmotionFailedIs(true);
  vm->inVmotionIs(true);
  // Counts the exact text, so the result also shows that the end reports the failure once.
  auto const failed = [&] {
    auto const all = traces.messages();
    return std::count(all.begin(), all.end(), "Vmotion failed for web01");
  };
  // While the VM is in motion, handleVmotion leaves through startVmotion before it looks at the
  // failure flag.
  EXPECT_EQ(failed(), 0);
  vm->inVmotionIs(false);
  EXPECT_EQ(failed(), 1);
  // The VM never left host-1, so placement at the end keeps the entry where it was.
  EXPECT_EQ(segments("Ethernet1"), Texts{"dvportgroup-1"});
  EXPECT_EQ(status.portGroup(kTemp), nullptr);
}

TEST_F(VmotionTest, EveryVnicGetsItsOwnGroupAndEveryUplinkASegment) {
  vnic("4001", "00:50:56:00:00:0b");
  intf("Ethernet12", "host-7");
  // The port channel has no host of its own, so the loop passes over it and reaches it through its
  // members Ethernet13 and Ethernet14.
  intf("Port-Channel7", "");
  intf("Ethernet13", "host-7", "dvs-1", "Port-Channel7");
  intf("Ethernet14", "host-7", "dvs-1", "Port-Channel7");
  start();
  // The two names differ only in the MAC, and the one with 00:00:0b sorts ahead of the one with
  // aa:bb:cc.
  Texts const temps{"web01esx07VM Network00:50:56:00:00:0b", kTemp};
  EXPECT_EQ(portGroups(), (Texts{"dvportgroup-1", temps[0], temps[1]}));
  for (char const* i : {"Ethernet11", "Ethernet12", "Port-Channel7"}) EXPECT_EQ(segments(i), temps) << i;
  // A member holds no segment itself; the channel carries it for both.
  EXPECT_EQ(segments("Ethernet13"), Texts{});
}

TEST_F(VmotionTest, ASourceMemberIsMarkedUnderItsPortChannel) {
  intf("Port-Channel1", "");
  intf("Ethernet5", "host-1", "dvs-1", "Port-Channel1");
  // Ethernet5 and its channel were added after the fixture's placement, so another run is needed
  // to give the channel an entry to mark.
  vnicSm()->doUpdateVmEntry();
  start();
  EXPECT_TRUE(entry("Port-Channel1", "dvportgroup-1")->inVmotion());
}

TEST(VmotionTable, NothingIsPreparedWithoutWhatTheStartNeeds) {
  struct Case {
    char const* name;
    std::function<void(Moving&)> apply;
  };
  Case const cases[] = {
      {"empty switch id", [](Moving& t) { t.nic->switchIdIs(""); }},
      {"no destination host", [](Moving& t) { t.vm->vmotionDstIs("host-9"); }},
      {"no port group", [](Moving& t) { t.nic->portGroupIs("dvportgroup-5"); }},
      {"malformed mac", [](Moving& t) { t.nic->macAddressIs("00:50:56"); }},
  };
  for (auto const& c : cases) {
    Moving t;
    c.apply(t);
    t.vm->inVmotionIs(true);
    EXPECT_EQ(t.portGroups(), Texts{"dvportgroup-1"}) << c.name;
    EXPECT_EQ(t.vnicSm()->vmotionPg(), "") << c.name;
    auto const e = t.entry("Ethernet1", "dvportgroup-1");
    // Accepts a missing entry as well as an unmarked one, since a row's change may have removed
    // it.
    EXPECT_FALSE(e && e->inVmotion()) << c.name;
  }
}

// Mends: the temporary group never outlives the vNIC's machine nor the next start.
TEST_F(VmotionTest, TheVmGoingMidMoveOrASecondStartLeavesNoTemporaryGroup) {
  start();
  host("host-8", "esx08");
  intf("Ethernet21", "host-8");
  vm->inVmotionIs(false);
  vm->vmotionDstIs("host-8");
  // A remembered name that differs from the new start's name is what leads into the cleanup, and
  // the group is put back so that there is something to remove.
  vnicSm()->vmotionPgIs(kTemp);  // the earlier start's group, as if its end had not come
  status.portGroupIs(kTemp);
  vm->inVmotionIs(true);
  EXPECT_EQ(portGroups(), (Texts{"dvportgroup-1", "web01esx08VM Network00:50:56:aa:bb:cc"}));
  EXPECT_EQ(segments("Ethernet11"), Texts{});

  // The machine goes in the middle of the second move, and must take the esx08 group and its
  // segment along.
  vi.vmDel("vm-1");
  EXPECT_EQ(portGroups(), Texts{"dvportgroup-1"});
  EXPECT_EQ(segments("Ethernet21"), Texts{});
}

TEST_F(VmotionTest, WithoutTheDestinationsMirrorTheGroupHasNoVlans) {
  // Removes only the status's copy. The inventory still has the group, so the start gets past its
  // lookup and builds the temporary group with empty fields.
  status.portGroupDel("dvportgroup-1");
  start();
  auto const temp = status.portGroup(kTemp);
  ASSERT_NE(temp, nullptr);
  EXPECT_FALSE(temp->trunk());
  EXPECT_EQ(temp->accessVlanId(), "");
  EXPECT_EQ(temp->trunkAllowedVlans(), "");
}

}  // namespace
