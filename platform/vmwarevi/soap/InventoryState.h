#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/soap/TextPool.h"
#include "platform/vmwarevi/soap/VimTypes.h"

// vCenter's inventory as the property changes of the inventory filter leave it, kept on the worker
// thread, and the whole records of the library's inventory made from it. A change of one property
// yields the whole new record of its object, and of the objects whose records show it: a host's name
// in its VMs, a distributed switch's name in the NICs on it, the folders and compute resources between
// a host and its datacenter in the host and the datacenter. The event collector's page of VM moves shows
// in the records of the VMs it names.
namespace VmwareVI::Soap {

class InventoryState {
 public:
  // Takes in one object of an update set, in the order of the answer; its values are moved from.
  void apply(ObjectUpdate&& update);
  // Every object as the records of a full retrieval. From then on the changes are kept for takeChanges().
  Data::Inventory inventory();
  // What changed since the last call or inventory(): first the removals, then the whole records of the
  // objects that are new or changed, objects that are named before those that name them.
  Data::Updates takeChanges();

  // The host's HostNetworkSystem; null for a host this state does not hold.
  MoRef const* networkSystem(std::string const& hostKey) const;
  // The object this state holds under the key, with its managed type, and its name; an empty reference
  // for any other key.
  struct NamedObject {
    MoRef ref;
    std::string name;
  };
  NamedObject managedObject(std::string const& key) const;
  std::size_t hosts() const { return hosts_.size(); }
  std::size_t vms() const { return vms_.size(); }

  using Text = TextPool::Text;

  // The objects as their properties have them, what many of them repeat pooled. A host's record is made
  // when it is handed out.
  struct PciDevice {  // of the host's PCI devices, what its NICs' records show
    std::string id;
    Text vendorName;
    Text deviceName;
  };
  struct Host {
    std::string name;
    std::string parent;  // its compute resource
    MoRef networkSystem;
    HostHardwareSummary hardware;
    std::vector<PciDevice> pciDevices;
    std::vector<PhysicalNic> pnics;
    std::vector<HostVirtualNic> vnics;
    std::vector<HostVirtualSwitch> vswitches;
    std::vector<HostPortGroup> portGroups;
    std::vector<HostProxySwitch> proxySwitches;
  };

  // A VM, kept small (VMs are many); its record is made when it is handed out.
  struct Nic {
    std::int32_t key = 0;
    std::string mac;
    Text label;
    Text portGroup;  // a distributed port group's key, else a network's name
    std::string portKey;
    Text switchUuid;
    bool connected = false;
    // Counts the card's configurations: another backing, MAC or connection is a new one.
    std::uint32_t configId = 1;
  };
  struct Vm {
    std::string name;
    std::string host;
    bool poweredOn = false;
    bool isTemplate = false;
    bool faultTolerant = false;
    bool secondary = false;
    // From the event collector: the move under way (its destination host) and how the last one ended.
    std::string vmotionDst;
    bool inVmotion = false;
    bool vmotionFailed = false;
    std::vector<Nic> nics;
  };

  struct PortGroup {  // distributed
    std::string name;
    std::string dvs;
    DvsVlanSpec vlan;
  };

  struct Datacenter {
    std::string name;
    std::string hostFolder;
  };

  // A folder or compute resource: what stands between a host and its datacenter.
  struct Container {
    std::string parent;
    bool computeResource = false;
  };

 private:
  // The keys of one kind that changed or went since the last takeChanges().
  struct Changed {
    std::set<std::string> keys;
    std::set<std::string> removed;
  };

  template <class Object>
  void applyObject(std::map<std::string, Object>& objects, Changed* changed, ObjectUpdate&& update);
  // The events of the collector's page that are new, oldest first, on the VMs they name.
  void applyEventPage();
  // The records that show something of this object.
  void dependentsOf(std::string const& key, Host const& host);
  void dependentsOf(std::string const& key, Data::Dvs const& dvs);
  void dependentsOfTopology();
  void dependentsOf(std::string const&, Datacenter const&) { dependentsOfTopology(); }
  void dependentsOf(std::string const&, Container const&) { dependentsOfTopology(); }
  void dependentsOf(std::string const&, Vm const&) {}
  void dependentsOf(std::string const&, PortGroup const&) {}

  // The whole records, with what they show of other objects (InventoryRecords.cpp).
  Data::Datacenter record(std::string const& key, Datacenter const& dc) const;
  Data::Dvs record(std::string const& key, Data::Dvs const& dvs) const;
  Data::PortGroup record(std::string const& key, PortGroup const& pg) const;
  Data::Host record(std::string const& key, Host const& host) const;
  Data::Vm record(std::string const& key, Vm const& vm) const;
  // The datacenter whose host folder holds the compute resource, through any folders; empty when none.
  std::string datacenterOf(std::string const& computeResource) const;
  std::string dvsName(std::string const& uuid) const;

  // Before the objects that hold its texts.
  TextPool texts_;
  std::map<std::string, Datacenter> datacenters_;
  std::map<std::string, Container> containers_;
  std::map<std::string, Data::Dvs> dvses_;
  std::map<std::string, std::string> dvsTypes_;
  std::map<std::string, PortGroup> portGroups_;
  std::map<std::string, Host> hosts_;
  std::map<std::string, Vm> vms_;

  // The collector's page as last reported (unordered, repeating what it showed before), and the key
  // of the newest event applied.
  std::vector<VmMoveEvent> eventPage_;
  std::int64_t lastEventKey_ = 0;

  bool keepsChanges_ = false;
  Changed changedDatacenters_, changedDvses_, changedPortGroups_, changedHosts_, changedVms_;
};

}  // namespace VmwareVI::Soap
