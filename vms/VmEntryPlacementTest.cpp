// The VM entry placement: where a vNIC's entries hang, what they carry, what is logged and when they go.
#include <gtest/gtest.h>

#include <functional>

#include "vms/VmEntryTestWorld.h"

namespace {

using namespace GuestWatch;
using Texts = std::vector<std::string>;

// Ethernet1 and Ethernet2 fit the vNIC's host and switch; the other two each miss one of them and
// must stay without its entries.
struct Placed : VmEntryTest::World {
  Placed() {
    intf("Ethernet1");
    intf("Ethernet2");
    intf("Ethernet3", "host-2");           // another host
    intf("Ethernet4", "host-1", "dvs-9");  // another switch
    host("host-2", "esx02");
    // Drops whatever trigger the set-up has armed, so that a test sees only its own.
    triggered();
  }
};

struct PlacementTest : ::testing::Test, Placed {};

TEST_F(PlacementTest, TheFirstRunRemovesNothingAndEveryRunRewritesAndLogsPerInterface) {
  // An entry with the same MAC under another host's interface. A removal would find it by MAC, so
  // its survival shows that the first run, with no previous host, did not remove anything.
  auto const old = status.intfStatus("Ethernet3")->portGroupSegmentIs("dvportgroup-7", PortGroup::PtrConst());
  old->vmEntryIs(*Lan::EthAddr::parse(VmEntryTest::kMac), "older");
  vnicSm()->doUpdateVmEntry();
  EXPECT_EQ(messages(), (Texts{"ADD web Ethernet1", "ADD web Ethernet2"}));
  EXPECT_TRUE(triggered());
  EXPECT_NE(entry("Ethernet3", "dvportgroup-7"), nullptr);
  EXPECT_EQ(entry("Ethernet4", "dvportgroup-1"), nullptr);

  // Falsified by hand: the second run must write the field again although nothing has moved.
  entry("Ethernet1", "dvportgroup-1")->poweredOnIs(false);
  vnicSm()->doUpdateVmEntry();
  // Host and port-group key are as before, so the additions are logged again with no removal ahead
  // of them.
  EXPECT_EQ(messages(), (Texts{"ADD web Ethernet1", "ADD web Ethernet2"}));
  EXPECT_TRUE(triggered());
  EXPECT_TRUE(entry("Ethernet1", "dvportgroup-1")->poweredOn());
  EXPECT_EQ(vnicSm()->prevPgKey(), "dvportgroup-1");
  EXPECT_EQ(vnicSm()->prevHost(), vi.esxHost("host-1"));
}

TEST_F(PlacementTest, TheEntryCarriesTheVmAndTheMessageItsExactText) {
  // There is no explicit run in this test: the changes to the VM bring the placement about by
  // themselves.
  vm->vmTypeIs(VmwareVI::VmType::vmTemplate);
  vm->ftStatusIs(VmwareVI::FTStatus::secondary);
  auto const e = entry("Ethernet1", "dvportgroup-1");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->vmName(), "web01");
  EXPECT_EQ(e->vmRef(), "vm-1");
  EXPECT_EQ(e->vnicName(), "Network adapter 1");
  EXPECT_TRUE(e->poweredOn());
  EXPECT_FALSE(e->inVmotion());
  EXPECT_EQ(e->vmType(), VmwareVI::VmType::vmTemplate);
  EXPECT_EQ(e->ftStatus(), FTStatus::secondary);
  // Ethernet1 belongs to no port-channel, and only entries reached through a member list
  // interfaces.
  EXPECT_EQ(e->intfs(), 0u);
  // Interfaces are placed in order, so the last record is the one for Ethernet2.
  EXPECT_EQ(logs.records().back().text,
            "VM web01 nic Network adapter 1 mac 00:50:56:aa:bb:cc portgroup web vlan 100 switch sw-Ethernet2"
            "       host host-1 datacenter DC intf Ethernet2");
}

TEST_F(PlacementTest, FaultToleranceAndVlanTextsMapAsPublished) {
  struct Ft {
    VmwareVI::FTStatus in;
    FTStatus out;
  };
  // The statuses are given by number: 1 and 2 map to primary and secondary, while 0 and 7 both end
  // as notConfigured.
  for (auto const& c :
       {Ft{VmwareVI::FTStatus(1), FTStatus::primary}, Ft{VmwareVI::FTStatus(2), FTStatus::secondary},
        Ft{VmwareVI::FTStatus(0), FTStatus::notConfigured}, Ft{VmwareVI::FTStatus(7), FTStatus::notConfigured}}) {
    vm->ftStatusIs(c.in);
    vnicSm()->doUpdateVmEntry();
    EXPECT_EQ(entry("Ethernet1", "dvportgroup-1")->ftStatus(), c.out) << int(c.in);
  }
  struct Vlan {
    bool trunk;
    char const* access;
    char const* allowed;
    char const* text;
  };
  // The VLAN values are set on the vCenter side and reach the published port group through the
  // handlers of PortGroupSm; the message text is made from the published one.
  auto const pg = vi.portGroup("dvportgroup-1");
  for (auto const& c : {Vlan{false, "100", "1-5", "100"}, Vlan{true, "100", "", "native"},
                        Vlan{true, "", "10,20", "10,20"}, Vlan{false, "", "1-5", "native"}}) {
    pg->trunkIs(c.trunk);
    pg->accessVlanIdIs(c.access);
    pg->trunkAllowedVlansIs(c.allowed);
    logs.records();
    vnicSm()->doUpdateVmEntry();
    // The message takes its values in the order VM, vNIC label, MAC, port group name, VLAN, so
    // index 4 is the VLAN text.
    EXPECT_EQ(logs.records().back().values[4], c.text) << c.text;
  }
}

// Every change that moves the vNIC removes its entries wherever they hang, once per segment, and
// deletes the segments it empties before the new entries are written.
TEST(PlacementTable, AMoveRemovesEveryEntryOfTheMacFirst) {
  struct Case {
    char const* name;
    std::function<void(Placed&)> change;
    Texts logged;
    Texts left;  // Ethernet1's segments afterwards
  };
  // The second row has no explicit run, because a new host reference places the VM by itself. It
  // leaves Ethernet1 without segments, since the only one there was emptied.
  Case const cases[] = {
      {"port group",
       [](Placed& t) {
         // Published before the vNIC moves to it; otherwise the additions would go unlogged.
         t.portGroup("dvportgroup-2", "db");
         t.nic->portGroupIs("dvportgroup-2");
         t.vnicSm()->doUpdateVmEntry();
       },
       {"DEL web Ethernet1", "DEL web Ethernet2", "ADD db Ethernet1", "ADD db Ethernet2"},
       {"dvportgroup-2"}},
      {"host key",
       [](Placed& t) { t.vm->hostRefIs("host-2"); },
       {"DEL web Ethernet1", "DEL web Ethernet2", "ADD web Ethernet3"},
       {}},
      {"host entity",
       [](Placed& t) {
         // The key stays "host-1" but the entity is another one. The previous host is compared as
         // an object, so this counts as a move even though the port-group key is the same.
         t.vi.esxHostDel("host-1");
         t.host("host-1", "esx01");
         t.vnicSm()->doUpdateVmEntry();
       },
       {"DEL web Ethernet1", "DEL web Ethernet2", "ADD web Ethernet1", "ADD web Ethernet2"},
       {"dvportgroup-1"}},
  };
  for (auto const& c : cases) {
    Placed t;
    // The first placement sets the previous host and port group, without which the change would
    // not be seen as a move; its messages are dropped before the change.
    t.vnicSm()->doUpdateVmEntry();
    t.messages();
    c.change(t);
    EXPECT_EQ(t.messages(), c.logged) << c.name;
    EXPECT_EQ(t.segments("Ethernet1"), c.left) << c.name;
  }
}

TEST_F(PlacementTest, ThroughMembersOneEntryHangsUnderThePortChannel) {
  // The port-channel has no host of its own, so it gets the entry only through its members.
  intf("Port-Channel1", "");
  intf("Ethernet5", "host-1", "dvs-1", "Port-Channel1");
  intf("Ethernet6", "host-1", "dvs-1", "Port-Channel1");
  intf("Ethernet7", "host-1", "dvs-1", "Port-Channel9");  // no entry for its port-channel
  vnicSm()->doUpdateVmEntry();
  // Ethernet5 and Ethernet6 are logged one by one although they share one entry. Ethernet7 is
  // skipped, as targetIntf finds nothing for its port-channel.
  EXPECT_EQ(messages(), (Texts{"ADD web Ethernet1", "ADD web Ethernet2", "ADD web Ethernet5", "ADD web Ethernet6"}));
  auto const e = entry("Port-Channel1", "dvportgroup-1");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->intf("Ethernet5"));
  EXPECT_TRUE(e->intf("Ethernet6"));
  EXPECT_EQ(e->intfs(), 2u);
  EXPECT_EQ(segments("Ethernet5"), Texts{});
  EXPECT_EQ(segments("Ethernet7"), Texts{});
  // Index 5 is the switch name, taken from the member and not from the port-channel that holds the
  // entry.
  EXPECT_EQ(logs.records()[2].values[5], "sw-Ethernet5");

  vi.vmDel("vm-1");
  auto const gone = messages();
  // Removal walks the interfaces that hold the entry, so the port-channel is named once where the
  // additions named two members.
  EXPECT_EQ(gone, (Texts{"DEL web Ethernet1", "DEL web Ethernet2", "DEL web Port-Channel1"}));
  EXPECT_EQ(logs.records().back().values[5], "sw-Port-Channel1");
  EXPECT_EQ(segments("Port-Channel1"), Texts{});
}

TEST_F(PlacementTest, WithoutItsHostNothingChanges) {
  vnicSm()->doUpdateVmEntry();
  messages();
  // No such host exists, so the run ends before the removal and before the remembered host and key
  // are replaced.
  vm->hostRefIs("host-9");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(vnicSm()->prevHost(), vi.esxHost("host-1"));
  EXPECT_EQ(vnicSm()->prevPgKey(), "dvportgroup-1");
  EXPECT_NE(entry("Ethernet1", "dvportgroup-1"), nullptr);
}

// Mend: a port group not yet published gives a segment without one and no message, the trigger all the
// same; the segment takes the port group once it is published.
TEST_F(PlacementTest, AnUnpublishedPortGroupPlacesWithoutMessage) {
  nic->portGroupIs("dvportgroup-5");
  vnicSm()->doUpdateVmEntry();
  EXPECT_EQ(messages(), Texts{});
  EXPECT_TRUE(triggered());
  ASSERT_NE(entry("Ethernet1", "dvportgroup-5"), nullptr);
  EXPECT_EQ(status.intfStatus("Ethernet1")->portGroupSegment("dvportgroup-5")->portGroup(), nullptr);

  // Now the port group is published under the key the segment already has. The next run fills it
  // into the same segment and logs additions only, as the key has not changed.
  auto const pg = portGroup("dvportgroup-5", "late");
  vnicSm()->doUpdateVmEntry();
  EXPECT_EQ(messages(), (Texts{"ADD late Ethernet1", "ADD late Ethernet2"}));
  EXPECT_EQ(status.intfStatus("Ethernet1")->portGroupSegment("dvportgroup-5")->portGroup(), pg);
}

TEST_F(PlacementTest, ASegmentWithoutPortGroupLosesItsEntryWithoutMessage) {
  nic->portGroupIs("dvportgroup-5");
  vnicSm()->doUpdateVmEntry();
  // Disarms the trigger of the placement, so that the one found below comes from the removal.
  triggered();
  // Deleting the vNIC ends its machine, whose doDestroy removes the entry and then the segment
  // left empty.
  vm->vnicDel("4000");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_TRUE(triggered());
  EXPECT_EQ(segments("Ethernet1"), Texts{});
}

// The status keeps the latest VM name for an entry.
TEST_F(PlacementTest, ARenamedVmShowsItsNewName) {
  vnicSm()->doUpdateVmEntry();
  // The new name alone starts a run, which rewrites the entry under the same MAC.
  vm->vmNameIs("web01-new");
  EXPECT_EQ(entry("Ethernet1", "dvportgroup-1")->vmName(), "web01-new");
}

// MAC texts from outside: a change removes the old address's entries and places nothing under the new
// one; a text that does not parse is no address at all.
TEST(PlacementTable, MacChanges) {
  struct Case {
    char const* from;
    char const* to;
    Texts logged;
    bool placedUnderNew;
  };
  // In the last two rows the first text gives no key, so nothing was placed and the change has
  // nothing to remove.
  Case const cases[] = {
      {VmEntryTest::kMac, "00:50:56:00:00:0b", {"DEL web Ethernet1", "DEL web Ethernet2"}, true},
      {VmEntryTest::kMac, "", {"DEL web Ethernet1", "DEL web Ethernet2"}, false},
      {VmEntryTest::kMac, "not-a-mac", {"DEL web Ethernet1", "DEL web Ethernet2"}, false},
      {"zz:zz", "00:50:56:00:00:0b", {}, true},
      {"zz:zz", "yy", {}, false},
  };
  for (auto const& c : cases) {
    Placed t;
    t.nic->macAddressIs(c.from);
    t.vnicSm()->doUpdateVmEntry();
    t.messages();
    t.nic->macAddressIs(c.to);
    EXPECT_EQ(t.messages(), c.logged) << c.from << " -> " << c.to;
    // The text is remembered as it came, even when it does not parse; a later removal with such a
    // text finds no key and does nothing.
    EXPECT_EQ(t.vnicSm()->prevMacAddress(), c.to);
    t.vnicSm()->doUpdateVmEntry();
    // Two messages are the additions on Ethernet1 and Ethernet2; an address without a key ends the
    // run before any.
    EXPECT_EQ(t.messages().size(), c.placedUnderNew ? 2u : 0u) << c.to;
    EXPECT_EQ(t.entry("Ethernet1", "dvportgroup-1", "00:00:00:00:00:00"), nullptr) << c.to;
  }
}

TEST_F(PlacementTest, TheFirstMacNotificationRemovesNothing) {
  // The new vNIC's address already has an entry elsewhere. With no earlier address remembered,
  // handleMacAddress must only store the text and leave that entry in place.
  auto const other = status.intfStatus("Ethernet3")->portGroupSegmentIs("dvportgroup-7", PortGroup::PtrConst());
  other->vmEntryIs(*Lan::EthAddr::parse("00:50:56:00:00:0b"), "older");
  vnic("4001", "00:50:56:00:00:0b");
  EXPECT_NE(entry("Ethernet3", "dvportgroup-7", "00:50:56:00:00:0b"), nullptr);
  EXPECT_EQ(vnicSm("4001")->prevMacAddress(), "00:50:56:00:00:0b");
}

}  // namespace
