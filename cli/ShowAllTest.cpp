// The show-all snapshot and document on an inventory and a status built here: switch keys, which NICs and
// vNICs take part, the VM members, the VXLAN members and the MAC filter.
#include "cli/ShowAll.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/ShowAllSnapshot.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Make.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace {

using namespace GuestWatch;

struct NicSpec {
  char const* name;
  char const* switchId;
  char const* dvsName;
  char const* uplink;  // uplinkName, or deviceName on a standard switch
  char const* sysName;
  char const* mgmtAddr;
  char const* devId;
  char const* intf;
};

struct VnicSpec {
  char const* vm;
  char const* vmName;
  char const* host;
  char const* mac;
  char const* portGroup;  // a distributed port group, or a standard one's display name
  char const* label;
  bool poweredOn;
};

class ShowAllTest : public ::testing::Test {
 protected:
  ShowAllTest() {
    vi->dcRefTodcNameIs("dc-1", "DC-Lab");
    host("host-1", "esx-01", "dc-1",
         {{"vmnic0", "dvs-1", "dvs-lab", "uplink1", "leaf1", "10.0.0.2", "leaf1-id", "Ethernet1"},
          {"vmnic1", "dvs-1", "dvs-lab", "uplink2", "leaf1", "", "", "Ethernet9"},
          {"vmnic2", "dvs-1", "dvs-lab", "uplink2", "leaf1", "", "leaf1-id", ""},
          {"vmnic3", "vs0host-1", "", "vmnic3", "", "10.0.0.3", "d3", "Ethernet2"}});
    vi->esxHost("host-1")->vswitchIs("vs0host-1", "vSwitch0");
    auto const vmNetwork = vi->esxHost("host-1")->portGroupIs("key-vim.host.PortGroup-VM Network");
    vmNetwork->pgNameIs("VM Network");
    vmNetwork->switchRefIs("vs0");
    // Two uplinks to one interface: the second one's texts stand.
    host("host-2", "", "",
         {{"vmnic0", "dvs-1", "dvs-lab", "uplink3", "", "", "spine-id", "Ethernet7"},
          {"vmnic1", "dvs-1", "", "vmnic1", "", "", "spine-id", "Ethernet7"}});

    publish("dvpg-web", "web", false, "100");
    publish("dvpg-trunk", "trunk", true, "");
    publish("key-vim.host.PortGroup-VM Network", "VM Network", false, "");
    publish("dvpg-vtep", "vtep", false, "abc");
    auto const ls = status->logicalSwitchIs("ls-1");
    ls->switchNameIs("web-tier");
    ls->vniIs(5001);
    ls->transportZoneIs("tz-1");
    auto const vtep = status->vtepIs("dvs-1", status->portGroup("dvpg-vtep"));
    vtep->vtepHostNicIs("host-1")->ipAddrIs(*Lan::IpAddrWithMask::parse("192.168.1.11/24"));
    for (auto [key, withVtep] : {std::pair{"dvpg-vxw", true}, std::pair{"dvpg-vxw2", false}}) {
      auto const pg = publish(key, key, false, "");
      auto const role = ls->roleIs(key, pg);
      if (withVtep) role->vtepIs(vtep);
      pg->roleIs(role);
    }

    for (VnicSpec const& v : std::initializer_list<VnicSpec>{
             {"vm-1", "web-%s01", "host-1", "00:50:56:00:00:01", "dvpg-web", "Network adapter 1", true},
             {"vm-1", "web-%s01", "host-1", "00:50:56:00:00:02", "dvpg-trunk", "Network adapter 2", true},
             {"vm-2", "db", "host-1", "00:50:56:00:00:03", "dvpg-unpublished", "Network adapter 1", false},
             {"vm-2", "db", "host-1", "00:50:56:00:00:13", "VM Network", "", false},
             {"vm-3", "other", "host-2", "00:50:56:00:00:04", "dvpg-web", "Network adapter 1", true},
             {"vm-3", "other", "host-2", "00:50:56:00:00:07", "dvpg-vxw", "Network adapter 2", true},
             {"vm-4", "tenant", "host-1", "00:50:56:00:00:05", "dvpg-vxw", "Network adapter 1", true},
             {"vm-4", "tenant", "host-1", "00:50:56:00:00:06", "dvpg-vxw2", "Network adapter 2", true},
             // One MAC in two segments: the segment visited last (in key order) stands.
             {"vm-5", "clone-a", "host-1", "00:50:56:00:00:08", "dvpg-web", "Network adapter 1", true},
             {"vm-6", "clone-b", "host-1", "00:50:56:00:00:08", "dvpg-trunk", "Network adapter 1", true},
             // One MAC twice in one segment: the VM written last stands whole.
             {"vm-7", "clone-c", "host-1", "00:50:56:00:00:09", "dvpg-web", "Network adapter 1", true},
             {"vm-8", "clone-d", "host-1", "00:50:56:00:00:09", "dvpg-web", "Network adapter 9", false},
         })
      vnic(v);
    vi->vm("vm-1")->ftStatusIs(VmwareVI::FTStatus::primary);
    vi->vm("vm-4")->inVmotionIs(true);
    status->vShieldSessionStatusIs("vShield")->sessionStateIs(0);
  }

  void host(char const* name, char const* hostName, char const* dcRef, std::initializer_list<NicSpec> nics) {
    auto const h = vi->esxHostIs(name);
    h->hostNameIs(hostName);
    h->dcRefIs(dcRef);
    for (NicSpec const& n : nics) {
      auto const p = h->pnicIs(n.name);
      p->switchIdIs(n.switchId);
      p->dvsNameIs(n.dvsName);
      p->uplinkNameIs(n.uplink);
      p->deviceNameIs(n.uplink);
      p->peerSysNameIs(n.sysName);
      p->peerMgmtAddrIs(n.mgmtAddr);
      p->peerDevIdIs(n.devId);
      p->peerIntfIs(n.intf);
    }
  }

  PortGroup::Ptr publish(char const* key, char const* name, bool trunk, char const* accessVlan) {
    auto const pg = status->portGroupIs(key);
    pg->pgNameIs(name);
    pg->trunkIs(trunk);
    pg->accessVlanIdIs(accessVlan);
    pg->roleIs(standardRoleFactory(key));
    return pg;
  }

  void vnic(VnicSpec const& v) {
    auto vm = vi->vm(v.vm);
    if (!vm) {
      vm = vi->vmIs(v.vm);
      vm->vmNameIs(v.vmName);
      vm->hostRefIs(v.host);
    }
    vm->powerStateIs(v.poweredOn);
    auto const n = vm->vnicIs(std::to_string(4000 + vm->vnics()));
    n->macAddressIs(v.mac);
    n->labelIs(v.label);
    n->portGroupIs(v.portGroup);
    bool const distributed = std::string(v.portGroup).starts_with("dvpg-");
    n->portKeyIs(distributed ? std::to_string(vm->vnics()) : "");
    n->switchIdIs(distributed ? "dvs-1" : "");
  }

  std::string document(char const* mac = "00:00:00:00:00:00") const {
    Lan::EthAddr filter;
    filter.stringValueIs(mac);
    auto const snapshot = statusAllOf(vi, *status, filter);
    return showAllText(*snapshot, !filter.isZero(), status, config).get();
  }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Status::Ptr status{new Status("session")};
  Orb::Dir::Ptr config{new Orb::Dir("config")};
};

TEST_F(ShowAllTest, WholeDocument) {
  EXPECT_EQ(
      document(),
      R"js({"_renderMode": "summary", "switches": {"(10.0.0.3)": {"intfs": {"Ethernet2": {"hostName": "esx-01", "switchName": "vSwitch0", "uplinkName": "vmnic3", "vms": {)js"
      R"js("00:50:56:00:00:13": {"vmName": "db", "vNic": null, "macAddress": "00:50:56:00:00:13", "portGroup": "VM Network", "vlan": "native", "powerStatus": "down", "inVmotion": false, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01", "switch": "vSwitch0", "datacenter": "DC-Lab", "interface": "Ethernet2", "nsxConnected": false}}}}}, "leaf1(10.0.0.2)": {"intfs": {"Ethernet1": {"hostName": "esx-01", "switchName": "dvs-lab", "uplinkName": "uplink1", "vms": {)js"
      R"js("00:50:56:00:00:02": {"vmName": "web-%s01", "vNic": "Network adapter 2", "macAddress": "00:50:56:00:00:02", "portGroup": "trunk", "vlan": "trunk", "powerStatus": "up", "inVmotion": false, "failoverToleranceState": "primary", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false}, )js"
      R"js("00:50:56:00:00:08": {"vmName": "clone-a", "vNic": "Network adapter 1", "macAddress": "00:50:56:00:00:08", "portGroup": "web", "vlan": "100", "powerStatus": "up", "inVmotion": false, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false}, )js"
      R"js("00:50:56:00:00:05": {"vmName": "tenant", "vNic": "Network adapter 1", "macAddress": "00:50:56:00:00:05", "portGroup": "dvpg-vxw", "vlan": "native", "powerStatus": "up", "inVmotion": true, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false, "logicalSwitch": "web-tier", "vni": 5001, "transportZone": "tz-1", "vtepIp": "192.168.1.11", "transportVlan": 0}, )js"
      R"js("00:50:56:00:00:06": {"vmName": "tenant", "vNic": "Network adapter 2", "macAddress": "00:50:56:00:00:06", "portGroup": "dvpg-vxw2", "vlan": "native", "powerStatus": "up", "inVmotion": true, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false, "logicalSwitch": "web-tier", "vni": 5001, "transportZone": "tz-1"}, )js"
      R"js("00:50:56:00:00:01": {"vmName": "web-%s01", "vNic": "Network adapter 1", "macAddress": "00:50:56:00:00:01", "portGroup": "web", "vlan": "100", "powerStatus": "up", "inVmotion": false, "failoverToleranceState": "primary", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false}, )js"
      R"js("00:50:56:00:00:09": {"vmName": "clone-d", "vNic": "Network adapter 9", "macAddress": "00:50:56:00:00:09", "portGroup": "web", "vlan": "100", "powerStatus": "down", "inVmotion": false, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet1", "nsxConnected": false}}}}}, "spine-id": {"intfs": {"Ethernet7": {"hostName": "--", "switchName": "--", "uplinkName": "vmnic1", "vms": {)js"
      R"js("00:50:56:00:00:07": {"vmName": "other", "vNic": "Network adapter 2", "macAddress": "00:50:56:00:00:07", "portGroup": "dvpg-vxw", "vlan": "native", "powerStatus": "up", "inVmotion": false, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "--", "switch": "--", "datacenter": null, "interface": "Ethernet7", "nsxConnected": false, "logicalSwitch": "web-tier", "vni": 5001, "transportZone": "tz-1", "transportVlan": 0}, )js"
      R"js("00:50:56:00:00:04": {"vmName": "other", "vNic": "Network adapter 1", "macAddress": "00:50:56:00:00:04", "portGroup": "web", "vlan": "100", "powerStatus": "up", "inVmotion": false, "failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "--", "switch": "--", "datacenter": null, "interface": "Ethernet7", "nsxConnected": false}}}}}}})js");
}

TEST_F(ShowAllTest, MacFilterKeepsEveryInterfaceAndOneVm) {
  document();
  auto const viConfig = Orb::make<VmwareVI::ViConfig>("viConfig");
  viConfig->urlIs("https://admin:secret@vc.lab/sdk");
  config->entityPtrIs("viConfig", viConfig);
  status->vShieldSessionStatus()->sessionStateIs(2);
  EXPECT_EQ(
      document("00:50:56:00:00:05"),
      R"js({"_renderMode": "detail", "switches": {"(10.0.0.3)": {"intfs": {"Ethernet2": {"hostName": "esx-01", )js"
      R"js("switchName": "vSwitch0", "uplinkName": "vmnic3", "vms": {}}}}, "leaf1(10.0.0.2)": {"intfs": {"Ethernet1": )js"
      R"js({"hostName": "esx-01", "switchName": "dvs-lab", "uplinkName": "uplink1", "vms": {"00:50:56:00:00:05": )js"
      R"js({"vmName": "tenant", "vNic": "Network adapter 1", "macAddress": "00:50:56:00:00:05", "portGroup": "dvpg-vxw", )js"
      R"js("vlan": "native", "powerStatus": "up", "inVmotion": true, "failoverToleranceState": "notConfigured", )js"
      R"js("vmType": "virtualMachine", "host": "esx-01", "switch": "dvs-lab", "datacenter": "DC-Lab", )js"
      R"js("interface": "Ethernet1", "vCenterUrl": "https://vc.lab/sdk", "nsxConnected": true, "logicalSwitch": "web-tier", )js"
      R"js("vni": 5001, "transportZone": "tz-1", "vtepIp": "192.168.1.11", "transportVlan": 0}}}}}, "spine-id": )js"
      R"js({"intfs": {"Ethernet7": {"hostName": "--", "switchName": "--", "uplinkName": "vmnic1", "vms": {}}}}}})js");
}

}  // namespace
