// The host machine: its NIC machines, the host's name and datacenter on the interfaces tied to it, and
// the order of its end.
#include "hosts/EsxSm.h"

#include <gtest/gtest.h>

#include "hosts/UplinkTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

struct EsxSmTest : ::testing::Test {
  UplinkWorld w;
  VmwareVI::EsxHost::Ptr host = w.host("host-10");

  EsxSm::Ptr machine() {
    return esxSmFactory({.esxHost = VmwareVI::EsxHost::PtrConst(host), .guestWatchSm = w.session.ptr()});
  }
  // The interface as the fill leaves it for the uplink `pnicKey` of `hostRef`.
  IntfStatus::Ptr tied(char const* intf, char const* hostRef, char const* pnicKey = "") const {
    auto const e = w.entry(intf);
    e->hostRefIs(hostRef);
    e->pnicKeyIs(pnicKey);
    e->hostNameIs("before");
    e->datacenterIs("before");
    return e;
  }
};

TEST_F(EsxSmTest, TheHostsNameAndDatacenterReachOnlyTheInterfacesTiedToIt) {
  auto const mine = tied("Ethernet1", "host-10");
  auto const other = tied("Ethernet2", "host-11");
  auto const none = tied("Ethernet3", "");
  auto const sm = machine();
  host->hostNameIs("esx-01-new.lab");
  EXPECT_EQ(mine->hostName(), Orb::String8("esx-01-new.lab"));
  EXPECT_EQ(mine->datacenter(), Orb::String8("DC-Lab"));
  host->dcRefIs("datacenter-9");
  EXPECT_EQ(mine->datacenter(), Orb::String8(""));
  for (auto const& e : {other, none}) {
    EXPECT_EQ(e->hostName(), Orb::String8("before"));
    EXPECT_EQ(e->datacenter(), Orb::String8("before"));
  }
}

// Start-up builds no NIC machine; the loop's replay of the NIC collection and the per-key callbacks do.
TEST_F(EsxSmTest, NicMachinesFollowTheHostsNics) {
  w.uplink("host-10", "vmnic0", "Ethernet1");
  auto const sm = machine();
  EXPECT_EQ(sm->pnicSms(), 0u);
  EXPECT_TRUE(sm->portGroupCollectionSm());
  ASSERT_TRUE(sm->vnicCollectionSm());
  EXPECT_EQ(sm->vnicCollectionSm()->inputs().esxSm, sm.ptr());
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(sm->pnicSms(), 1u);
  SessionTest::Traces traces;
  w.uplink("host-10", "vmnic1", "Ethernet2");
  EXPECT_EQ(sm->pnicSms(), 2u);
  auto const traced = traces.messages();
  EXPECT_EQ(std::vector<std::string>(traced.begin(), traced.begin() + 3),
            (std::vector<std::string>{"void GuestWatch::EsxSm::handlePnic(Orb::String8)( vmnic1 )",
                                      "New NIC added  vmnic1 for Host esx-01.lab", "pnic key vmnic1"}));
  host->pnicDel("vmnic0");
  EXPECT_EQ(sm->pnicSms(), 1u);
  EXPECT_FALSE(sm->pnicSm("vmnic0"));
}

// A NIC object replaced under its key, while the machine was switched off: the machine of the old one ends (its
// interface emptied) and one follows the new object, instead of the name-in-use refusal.
TEST_F(EsxSmTest, ANicReplacedUnderItsKeyReplacesItsMachine) {
  auto const old = w.uplink("host-10", "vmnic0", "Ethernet1");
  auto const sm = machine();
  Orb::activityManager()->runUntilIdle();
  auto const entry = tied("Ethernet1", "host-10", "vmnic0");
  auto const fresh = Orb::Ptr(new VmwareVI::Pnic("vmnic0"));
  fresh->peerIntfIs("Ethernet1");
  sm->hasNotificationActiveIs(false);
  host->pnicDel("vmnic0");
  host->pnicIs("vmnic0", fresh);
  sm->hasNotificationActiveIs(true);
  EXPECT_NO_THROW(sm->handlePnic());
  ASSERT_TRUE(sm->pnicSm("vmnic0"));
  EXPECT_EQ(sm->pnicSm("vmnic0")->inputs().pnic.value, fresh);
  EXPECT_NE(w.status->intfStatus("Ethernet1"), entry);
  EXPECT_EQ(w.status->intfStatus("Ethernet1")->hostRef(), Orb::String8(""));
}

// Bound to another host object: the name reaches the tied interfaces and the NICs get machines on it.
TEST_F(EsxSmTest, ReboundToAnotherHostObjectItReplaysItsHandlers) {
  w.uplink("host-10", "vmnic0", "Ethernet1");
  auto const sm = machine();
  Orb::activityManager()->runUntilIdle();
  auto const mine = tied("Ethernet1", "host-10");
  auto const other = Orb::Ptr(new VmwareVI::EsxHost("host-10"));
  other->hostNameIs("esx-01-other.lab");
  other->pnicIs("vmnic0")->peerIntfIs("Ethernet1");
  sm->inputIs<&EsxSmInputs::esxHost>(other);
  EXPECT_EQ(mine->hostName(), Orb::String8("esx-01-other.lab"));
  ASSERT_TRUE(sm->pnicSm("vmnic0"));
  EXPECT_EQ(sm->pnicSm("vmnic0")->inputs().esxHost.value, other);
}

// The host leaving: its NICs' interfaces are emptied first, then its port groups and VMkernel NICs go.
TEST_F(EsxSmTest, ItsEndEmptiesItsNicsInterfacesBeforeItsChildrenGo) {
  w.uplink("host-10", "vmnic0", "Ethernet1");
  w.uplink("host-10", "vmnic1", "Ethernet2");
  auto sm = machine();
  Orb::activityManager()->runUntilIdle();
  tied("Ethernet1", "host-10", "vmnic0");
  tied("Ethernet2", "host-11", "vmnic1");
  auto const pgc = sm->portGroupCollectionSm();
  auto const vnics = sm->vnicCollectionSm();
  SessionTest::Traces traces;
  sm = nullptr;
  EXPECT_EQ(w.status->intfStatus("Ethernet1")->hostName(), Orb::String8(""));
  EXPECT_EQ(w.status->intfStatus("Ethernet2")->hostName(), Orb::String8("before"));
  EXPECT_FALSE(pgc->hasNotificationActive());
  EXPECT_FALSE(vnics->hasNotificationActive());
  EXPECT_EQ(traces.messages(),
            (std::vector<std::string>{"void GuestWatch::PnicSm::doDestroy()", "void GuestWatch::PnicSm::doDestroy()"}));
}

}  // namespace
}  // namespace GuestWatch::HostsTest
