// End to end on the simulated vCenter: the poll driver connects and checks for updates, the library fills
// the inventory, and the session keeps one child per host, VM and distributed switch as the timeline
// adds and removes them, and places VM entries under the interface entries the test fills.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hosts/EsxSm.h"
#include "platform/orb/EventLog.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "platform/vmwarevi/sim/TestSupport.h"
#include "session/SessAgentSm.h"
#include "session/SessionTestInputs.h"
#include "vms/DVSSm.h"
#include "vms/FindPortGroup.h"
#include "vms/VmSm.h"

namespace {

using namespace GuestWatch;
using Names = std::set<std::string>;

char const kScenario[] = R"({
  "vcenter": {"username": "agent", "password": "pw"},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs-a", "portGroups": [{"name": "web", "vlan": 100}]},
                            {"name": "dvs-b", "portGroups": [{"name": "db", "vlan": 200}]}],
    "clusters": [{"name": "c1", "hosts": [
      {"name": "esx-1", "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:01", "dvs": "dvs-a"}]},
      {"name": "esx-2", "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:02", "dvs": "dvs-b"}]}]}]}],
  "vms": [{"name": "web-1", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:01", "portGroup": "web"}]},
          {"name": "db-1", "host": "esx-2", "nics": [{"mac": "00:50:56:00:00:02", "portGroup": "db"}]}],
  "timeline": [
    {"at": 40, "addVm": {"name": "web-2", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:03", "portGroup": "web"}]}},
    {"at": 45, "removeVm": "db-1"},
    {"at": 50, "removeHost": "esx-2"}]
})";

template <class Iterator>
Names keys(Iterator it) {
  Names names;
  for (; it; ++it) names.insert(it.key().stringValue());
  return names;
}

// Its own names for what the inventory keys by vCenter reference.
template <class Iterator, class Get>
Names labels(Iterator it, Get get) {
  Names names;
  for (; it; ++it) names.insert(get(*it).stringValue());
  return names;
}

struct SessionSimTest : ::testing::Test {
  explicit SessionSimTest(char const* scenario = kScenario) : file(scenario) {
    VmwareVI::Sim::forgetSimulations();
    VmwareVI::Sim::registerBackends();
    config->urlIs(file.url());
    config->usernameIs("agent");
    config->passwordIs("pw");
    inputs.soapThread = VmwareVI::soapThreadFactory(VmwareVI::vmwareVISmFactory(
        VmwareVI::soapStatusFactory("SoapStatus"), sessionStatus, "vcenter", config, inputs.vi, false));
  }

  // Lets the clock run to `t`, working off every request queued on the way.
  static void runTo(double t) {
    auto* const loop = Orb::activityManager();
    for (double now = loop->now(); now < t; now = std::min(t, now + 1.0)) {
      loop->advanceTo(now);
      while (VmwareVI::WebServiceThread::runAllRequests() != 0) loop->runUntilIdle();
    }
    loop->advanceTo(t);
  }

  SessionTest::Inputs inputs;
  VmwareVI::Sim::TestScenarioFile file;
  VmwareVI::ViConfig::Ptr config{new VmwareVI::ViConfig("viConfig")};
  VmwareVI::SessionStatus::Ptr sessionStatus = VmwareVI::sessionStatusFactory("UpdateSessionStatus");
};

TEST_F(SessionSimTest, ChildrenFollowTheSimulatedInventory) {
  auto const sm = inputs.session();
  auto const driver = sessAgentSmFactory({.instance = "UpdateThread",
                                          .sessionStatus = sessionStatus,
                                          .soapThread = inputs.soapThread,
                                          .clock = inputs.clock});

  runTo(31);  // connect at 0, first update check (the whole inventory) at 30
  EXPECT_EQ(sessionStatus->sessionState(), VmwareVI::kSessionConnected);
  ASSERT_TRUE(inputs.vi->initialSync());
  EXPECT_EQ(keys(sm->esxSmIteratorConst()), keys(inputs.vi->esxHostIteratorConst()));
  EXPECT_EQ(keys(sm->vmSmIteratorConst()), keys(inputs.vi->vmIteratorConst()));
  EXPECT_EQ(keys(sm->dvsSmIteratorConst()), keys(inputs.vi->dvsIteratorConst()));
  EXPECT_EQ(labels(sm->vmSmIteratorConst(), [](VmSm const& c) { return c.inputs().vm->vmName(); }),
            (Names{"web-1", "db-1"}));
  EXPECT_EQ(labels(sm->dvsSmIteratorConst(), [](DVSSm const& c) { return c.inputs().dvs->dvsName(); }),
            (Names{"dvs-a", "dvs-b"}));
  EXPECT_EQ(sm->esxSms(), 2u);

  runTo(91);  // the next check brings the timeline's changes
  EXPECT_EQ(labels(sm->vmSmIteratorConst(), [](VmSm const& c) { return c.inputs().vm->vmName(); }),
            (Names{"web-1", "web-2"}));
  EXPECT_EQ(labels(sm->esxSmIteratorConst(), [](EsxSm const& c) { return c.inputs().esxHost->hostName(); }),
            (Names{"esx-1"}));
  EXPECT_EQ(keys(sm->vmSmIteratorConst()), keys(inputs.vi->vmIteratorConst()));
}

// The lab example's inventory and timeline, cut down to what placement reads; the move lasts long enough
// for an update check to see it under way.
char const kLab[] = R"({
  "vcenter": {"username": "agent", "password": "pw"},
  "datacenters": [{"name": "DC-Lab",
    "distributedSwitches": [{"name": "dvs-lab", "portGroups": [{"name": "dv-web", "vlan": 100},
                                                               {"name": "dv-db", "vlan": 200}]}],
    "clusters": [{"name": "cluster-a", "hosts": [
      {"name": "esx-01.lab", "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10}]}],
       "pnics": [{"device": "vmnic0", "mac": "00:25:b5:01:00:00", "switch": "vSwitch0"},
                 {"device": "vmnic1", "mac": "00:25:b5:01:00:01", "dvs": "dvs-lab"}]},
      {"name": "esx-02.lab", "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10}]}],
       "pnics": [{"device": "vmnic0", "mac": "00:25:b5:02:00:00", "switch": "vSwitch0"},
                 {"device": "vmnic1", "mac": "00:25:b5:02:00:01", "dvs": "dvs-lab"}]}]}]}],
  "vms": [{"name": "web-01", "host": "esx-01.lab", "nics": [{"mac": "00:50:56:aa:01:01", "portGroup": "dv-web"}]},
          {"name": "app-01", "host": "esx-01.lab", "nics": [{"mac": "00:50:56:aa:01:02", "portGroup": "VM Network"}]},
          {"name": "test-01", "host": "esx-02.lab", "power": "off",
           "nics": [{"mac": "00:50:56:aa:02:04", "portGroup": "VM Network"}]}],
  "timeline": [
    {"at": 600, "powerOn": "test-01"},
    {"at": 660, "migrate": {"vm": "web-01", "host": "esx-02.lab", "duration": 120}},
    {"at": 900, "moveNic": {"vm": "app-01", "mac": "00:50:56:aa:01:02", "portGroup": "dv-db"}},
    {"at": 1000, "setMac": {"vm": "test-01", "mac": "00:50:56:aa:02:04", "to": "00:50:56:aa:02:05"}}]
})";

struct VmEntrySimTest : SessionSimTest {
  VmEntrySimTest() : SessionSimTest(kLab) {}

  // What the interface status fill writes for an uplink, then its re-run of every vNIC's placement.
  void fill(char const* intf, char const* hostRef, char const* vmWithNicThere) const {
    auto const nic = inputs.vi->vm(vmWithNicThere)->vnic("4000");
    auto const e = inputs.status->intfStatusIs(intf);
    e->hostRefIs(hostRef);
    e->switchIdIs(findSwitchId(nic, inputs.vi->esxHost(hostRef), inputs.vi));
    e->hostNameIs(inputs.vi->esxHost(hostRef)->hostName());
    for (auto vm = sm->vmSmIterator(); vm; ++vm)
      for (auto vnic = vm->vnicSmIterator(); vnic; ++vnic) vnic->doUpdateVmEntry();
  }
  VmEntry::Ptr entry(char const* intf, char const* segment, char const* mac) const {
    auto const s = inputs.status->intfStatus(intf)->portGroupSegment(segment);
    return s ? s->vmEntry(*Lan::EthAddr::parse(mac)) : nullptr;
  }
  // "ADD"/"DEL", VM and interface of the messages since the last call.
  Names messages() {
    Names seen;
    for (auto i = read; i < logs.records().size(); ++i) {
      auto const& r = logs.records()[i];
      seen.insert(r.name.stringValue().substr(15, 3) + " " + r.values[0].stringValue() + " " +
                  r.values[8].stringValue());
    }
    read = logs.records().size();
    return seen;
  }

  GuestWatchSessSm::Ptr sm = inputs.session();
  SessAgentSm::Ptr driver = sessAgentSmFactory({.instance = "UpdateThread",
                                                .sessionStatus = sessionStatus,
                                                .soapThread = inputs.soapThread,
                                                .clock = inputs.clock});
  Orb::LogRecorder logs;
  std::size_t read = 0;
};

TEST_F(VmEntrySimTest, PowerOnMigrateMoveNicAndSetMacReachTheEntries) {
  runTo(31);  // the simulation's time runs a little behind the loop's: changes show at the next check
  ASSERT_TRUE(inputs.vi->initialSync());
  // Keys as vCenter numbers them: esx-01.lab host-1; web-01 vm-1, app-01 vm-2, test-01 vm-3.
  fill("Ethernet1", "host-1", "vm-2");
  fill("Ethernet2", "host-1", "vm-1");
  fill("Ethernet3", "host-2", "vm-3");
  fill("Ethernet4", "host-2", "vm-1");
  char const web[] = "00:50:56:aa:01:01", app[] = "00:50:56:aa:01:02", test[] = "00:50:56:aa:02:04";
  ASSERT_NE(entry("Ethernet2", "dvportgroup-1", web), nullptr);
  ASSERT_NE(entry("Ethernet1", "key-vim.host.PortGroup-VM Network", app), nullptr);
  ASSERT_NE(entry("Ethernet3", "key-vim.host.PortGroup-VM Network", test), nullptr);
  EXPECT_FALSE(entry("Ethernet3", "key-vim.host.PortGroup-VM Network", test)->poweredOn());
  messages();

  runTo(640);
  EXPECT_TRUE(entry("Ethernet3", "key-vim.host.PortGroup-VM Network", test)->poweredOn());
  EXPECT_EQ(messages(), (Names{"ADD test-01 Ethernet3"}));

  runTo(740);  // under way: the destination is ready, the source marked
  char const temp[] = "web-01esx-02.labdv-web00:50:56:aa:01:01";
  ASSERT_NE(inputs.status->portGroup(temp), nullptr);
  EXPECT_EQ(inputs.status->portGroup(temp)->accessVlanId(), "100");
  EXPECT_NE(inputs.status->intfStatus("Ethernet4")->portGroupSegment(temp), nullptr);
  EXPECT_TRUE(entry("Ethernet2", "dvportgroup-1", web)->inVmotion());
  EXPECT_EQ(messages(), Names{});

  runTo(840);  // landed
  EXPECT_EQ(entry("Ethernet2", "dvportgroup-1", web), nullptr);
  ASSERT_NE(entry("Ethernet4", "dvportgroup-1", web), nullptr);
  EXPECT_FALSE(entry("Ethernet4", "dvportgroup-1", web)->inVmotion());
  EXPECT_EQ(inputs.status->portGroup(temp), nullptr);
  EXPECT_EQ(messages(), (Names{"DEL web-01 Ethernet2", "ADD web-01 Ethernet4"}));

  runTo(960);  // the card joined dv-db: a new configuration
  EXPECT_EQ(entry("Ethernet1", "key-vim.host.PortGroup-VM Network", app), nullptr);
  ASSERT_NE(entry("Ethernet2", "dvportgroup-2", app), nullptr);
  EXPECT_EQ(messages(), (Names{"DEL app-01 Ethernet1", "ADD app-01 Ethernet2"}));

  runTo(1060);  // a new MAC address: the old one's entry goes, the new one is placed
  EXPECT_EQ(entry("Ethernet3", "key-vim.host.PortGroup-VM Network", test), nullptr);
  EXPECT_NE(entry("Ethernet3", "key-vim.host.PortGroup-VM Network", "00:50:56:aa:02:05"), nullptr);
  EXPECT_EQ(messages(), (Names{"DEL test-01 Ethernet3", "ADD test-01 Ethernet3"}));
}

}  // namespace
