// How read inventory becomes mutator calls: records entered empty, fields one by one, removal before re-entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vmwarevi/InventorySync.h"

namespace {

using namespace VmwareVI;
using Orb::Name;
using Orb::Ptr;

using Log = std::vector<std::string>;

// Watches one VM the way the agent does: bound when the inventory announces it.
struct VmWatch : Vm::NotifieeConst {
  // The log belongs to the ViWatch, so inventory and VM events land in one sequence and their
  // relative order can be checked.
  VmWatch(Vm::PtrConst const& vm, Log& out) : NotifieeConst(vm), log(out) {}
  Log& log;
  void onVmName() override { log.push_back("vmName " + notifier()->vmName().stringValue()); }
  void onHostRef() override { log.push_back("hostRef " + notifier()->hostRef().stringValue()); }
  void onVmotionDst() override { log.push_back("vmotionDst " + notifier()->vmotionDst().stringValue()); }
  void onInVmotion() override { log.push_back(std::string("inVmotion ") + (notifier()->inVmotion() ? "1" : "0")); }
  void onVmotionFailed() override { log.push_back("vmotionFailed"); }
  void onPowerState() override { log.push_back("powerState"); }
  void onVnic(Name const& k) override { log.push_back("vnic " + k.stringValue()); }
};

// Watches the inventory; each VM announced is watched from then on.
struct ViWatch : VI::NotifieeConst {
  explicit ViWatch(VI::PtrConst const& vi) : NotifieeConst(vi) {}
  // Declared before vms, and so destroyed after that vector, whose watchers refer to it.
  Log log;
  std::vector<Ptr<VmWatch>> vms;
  // Called for entry and removal alike; a null lookup tells that the VM went. The name is logged
  // on entry to show that the record is still empty at that moment.
  void onVm(Name const& k) override {
    auto const vm = notifier()->vm(k);
    log.push_back("vm " + k.stringValue() + (vm ? " entered, name '" + vm->vmName().stringValue() + "'" : " gone"));
    // Keeping the watcher in vms keeps it alive for the later field changes.
    if (vm) vms.push_back(Ptr<VmWatch>(new VmWatch(vm, log)));
  }
  void onEsxHost(Name const& k) override { log.push_back("host " + k.stringValue()); }
  void onDcRefTodcName(Orb::String8 const& k) override { log.push_back("dc " + k.stringValue()); }
};

// The power state and the NIC differ from an empty record, so entering this VM logs both; fields
// left at their defaults log nothing.
Data::Vm vm(std::string const& key, std::string const& name, std::string const& host) {
  Data::Vm v;
  v.key = key;
  v.vmName = name;
  v.hostRef = host;
  v.powerState = true;
  Data::Vnic nic;
  nic.key = "4000";
  nic.macAddress = "00:50:56:00:00:01";
  v.vnics.push_back(nic);
  return v;
}

struct InventorySyncTest : ::testing::Test {
  // The inventory must be declared before the watcher, which is constructed from it.
  VI::Ptr vi{new VI("vi")};
  Ptr<ViWatch> watch{new ViWatch(vi)};
};

TEST_F(InventorySyncTest, ARecordIsEnteredEmptyThenFilledFieldByField) {
  Data::Inventory inv;
  inv.vms.push_back(vm("vm-1", "web", "host-1"));
  syncInventory(*vi, inv);
  // The log follows the order of the setters in fill. Unchanged fields such as hostName and
  // inVmotion are absent because setting an equal value is not notified.
  EXPECT_EQ(watch->log, (Log{"vm vm-1 entered, name ''", "vmName web", "hostRef host-1", "powerState", "vnic 4000"}));
  EXPECT_EQ(vi->vm("vm-1")->vnic("4000")->macAddress(), "00:50:56:00:00:01");
}

TEST_F(InventorySyncTest, AFullSyncRemovesWhatWentAndUpdatesTheRestInPlace) {
  Data::Inventory inv;
  inv.datacenters.push_back(Data::Datacenter{"datacenter-1", "DC", "group-h2", {"domain-c3"}});
  inv.vms = {vm("vm-1", "web", "host-1"), vm("vm-2", "db", "host-1")};
  syncInventory(*vi, inv);
  // Held to compare identity later: the renamed VM must be the same object, not a new one with
  // equal fields.
  auto const kept = vi->vm("vm-1");
  watch->log.clear();

  inv.datacenters.clear();
  inv.vms = {vm("vm-1", "web-renamed", "host-1")};
  syncInventory(*vi, inv);
  EXPECT_EQ(vi->vm("vm-1"), kept);
  EXPECT_FALSE(vi->vm("vm-2"));
  EXPECT_EQ(vi->dcRefTodcNames(), 0u);
  EXPECT_EQ(vi->hostFolderTodcRefs(), 0u);
  EXPECT_EQ(vi->compResToHostFolders(), 0u);
  // Removals come before updates, and the VM goes before the datacenter. For vm-1 only the name is
  // told, since its host, power state and NIC are the same.
  EXPECT_EQ(watch->log, (Log{"vm vm-2 gone", "dc datacenter-1", "vmName web-renamed"}));
}

TEST_F(InventorySyncTest, AKeyRemovedAndEnteredAgainIsANewRecord) {
  applyUpdates(*vi, {vm("vm-1", "web", "host-1")});
  // Holding the first object keeps it alive, so the new one cannot reuse its address and the
  // comparison below means something.
  auto const first = vi->vm("vm-1");
  watch->log.clear();
  applyUpdates(*vi, {Data::Removal{Data::Kind::vm, "vm-1"}, vm("vm-1", "web", "host-1")});
  EXPECT_NE(vi->vm("vm-1"), first);
  EXPECT_EQ(watch->log[0], "vm vm-1 gone");
  EXPECT_EQ(watch->log[1], "vm vm-1 entered, name ''");
}

TEST_F(InventorySyncTest, TheEndOfAMoveIsToldAfterTheNewHostAndTheOutcome) {
  Data::Vm moving = vm("vm-1", "web", "host-1");
  moving.vmotionDst = "host-2";
  moving.inVmotion = true;
  applyUpdates(*vi, {moving});
  watch->log.clear();
  // The landed record leaves inVmotion false and vmotionDst empty, so both change back. With the
  // new host and the failure flag that makes four notifications, with inVmotion last.
  Data::Vm landed = vm("vm-1", "web", "host-2");
  landed.vmotionFailed = true;
  applyUpdates(*vi, {landed});
  EXPECT_EQ(watch->log, (Log{"hostRef host-2", "vmotionDst ", "vmotionFailed", "inVmotion 0"}));
}

TEST_F(InventorySyncTest, AHostsSwitchesAndPortGroupsComeBeforeItsNics) {
  Data::Host h;
  h.key = "host-1";
  h.vswitches = {{"vs0host-1", "vSwitch0"}};
  h.portGroups.push_back(Data::PortGroup{"pg-a", "VM Network", 10, "10", "vs0", false, "", 10, 10, true});
  Data::Pnic p;
  p.key = "vmnic0";
  p.switchId = "vs0host-1";
  h.pnics.push_back(p);
  applyUpdates(*vi, {h});

  // The NIC's switch is known when the NIC is told.
  struct HostWatch : EsxHost::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::string seen;
    void onPnic(Name const&) override { seen = notifier()->vswitch("vs0host-1").stringValue(); }
  };
  // Attached after the host's first update, so it sees only the NIC added by the second.
  Ptr<HostWatch> hw(new HostWatch(vi->esxHost("host-1")));
  h.pnics.push_back(Data::Pnic{p});
  h.pnics.back().key = "vmnic1";
  // The rename comes in the same update as vmnic1. If the NICs were applied first, the watcher
  // would read the old name, vSwitch0.
  h.vswitches = {{"vs0host-1", "vSwitch0-renamed"}};
  applyUpdates(*vi, {h});
  EXPECT_EQ(hw->seen, "vSwitch0-renamed");
  EXPECT_EQ(vi->esxHost("host-1")->portGroup("pg-a")->accessVlanId(), "10");
}

}  // namespace
