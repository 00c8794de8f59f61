#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/vmwarevi/sim/JsonReader.h"
#include "platform/vmwarevi/sim/Scenario.h"

namespace VmwareVI::Sim {

// The MAC text at `j`; fails the document when it is no MAC address.
std::string macText(JsonValue const& j);
// The address with mask length at `j` ("10.0.0.1/24"); fails the document when it is none.
Lan::IpAddrWithMask ipText(JsonValue const& j);

// Turns a scenario document into a Scenario: gives every object its vCenter reference, resolves names,
// fills each record as vCenter reports it, and plays the timeline on a working copy of the inventory to
// record each change as the state of the object it changed. Every lookup is hashed, so big scenarios
// load in time linear in their size.
// A NIC's neighbour as a scenario describes it.
Data::PnicHint readNeighbour(JsonValue const& j, std::string const& pnicKey);

class Builder {
 public:
  explicit Builder(Scenario& out) : out_(out) {}

  void read(JsonValue const& doc);

 private:
  using Names = std::unordered_map<std::string, std::string>;
  struct ClusterInfo {
    std::string key;
    std::string name;
    std::string dcKey;
    std::string vxlanDvs;  // the key of the switch VXLAN runs on; empty for none
  };

  // The inventory (BuildInventory.cpp).
  void readDatacenter(JsonValue const& j);
  void readDvs(JsonValue const& j, std::string const& dcKey);
  Data::PortGroup readDvPortGroup(JsonValue const& j, Data::Dvs const& dvs);
  Data::Host readHost(JsonValue const& j, std::string const& dcKey, std::string const& clusterKey);
  void readPnic(JsonValue const& j, Data::Host& host, std::vector<Data::PnicHint>& cabling);
  // Makes the NIC an uplink of the switch named by "switch" or "dvs" (with "uplink") of the host.
  void attachPnic(JsonValue const& j, Data::Pnic& p, Data::Host const& host);
  void readStandardSwitch(JsonValue const& j, Data::Host& host);
  // A VM entering `at` seconds after the start (0: at the start).
  Data::Vm readVm(JsonValue const& j, double at);
  Data::Vnic readVnic(JsonValue const& j, Data::Host const& host, std::string const& key, PeerType type);
  // Attaches the NIC to the port group of that name: the host's standard one, else the distributed one
  // of the host's datacenter.
  void bindVnic(Data::Vnic& nic, JsonValue const& where, std::string const& pgName, Data::Host const& host);
  void enterName(Names& names, JsonValue const& where, std::string const& name, std::string const& key,
                 char const* what);
  std::string const& keyOf(Names const& names, JsonValue const& where, std::string const& name, char const* what) const;
  Data::Host const& host(JsonValue const& where, std::string const& name) const;
  Data::Vm const& vm(JsonValue const& where, std::string const& name) const;
  std::string newKey(std::string const& prefix) { return prefix + std::to_string(++counters_[prefix]); }

  // Port counters (BuildCounters.cpp): those of the VM's NIC, from `at` on.
  void portCountersIs(JsonValue const& j, Data::Vnic const& nic, double at);
  void setCounters(JsonValue const& j, double at);

  // The timeline (BuildTimeline.cpp).
  void readTimeline(JsonValue const& list);
  void readEvent(JsonValue const& j, double at);
  void change(double at, Data::Update update);
  void migrate(JsonValue const& j, double at);
  void moveNic(JsonValue const& j, double at);
  void moveUplink(JsonValue const& j, double at);
  void recable(JsonValue const& j, double at);
  void removePnic(JsonValue const& j, double at);
  // The NIC named by "pnic" of `host`.
  static Data::Pnic& pnicOf(JsonValue const& j, Data::Host& host);
  void setMac(JsonValue const& j, double at);
  // The NIC of "vm" whose MAC is "mac", changed by `edit` (with its VM) and given a new configuration.
  void changeNic(JsonValue const& j, double at, std::function<void(Data::Vnic&, Data::Vm const&)> const& edit);
  void setVlan(JsonValue const& j, double at);
  void setVmknic(JsonValue const& j, double at);
  // The key of the distributed port group named by "portGroup" (and "datacenter").
  std::string dvPortGroupKey(JsonValue const& j) const;
  // Display names (BuildRename.cpp).
  void rename(JsonValue const& j, double at);
  void renameHost(JsonValue const& j, std::string const& to, double at);
  void renameVm(JsonValue const& j, std::string const& to, double at);
  void renameDvs(JsonValue const& j, std::string const& to, double at);
  void renamePortGroup(JsonValue const& j, std::string const& to, double at);
  void addPortGroup(JsonValue const& j, double at);
  void removePortGroup(JsonValue const& j, double at);
  // Changes every VM for which `edit` returns true.
  template <class Edit>
  void changeVms(double at, Edit&& edit);
  void addHost(JsonValue const& j, double at);
  void removeHost(JsonValue const& j, double at);
  void removeVm(std::string const& key, double at);
  // Keeps vmsOnHost_ current for a VM entering or changing (`vm`) or leaving (null).
  void placeVm(std::string const& key, Data::Vm const* vm);

  // The vShield manager (BuildVshield.cpp).
  void readVshield(JsonValue const& j);
  Data::VxlanSegment readSegment(JsonValue const& j);
  // The manager's segments change from `at` on (timeline).
  void addSegment(JsonValue const& j, double at);
  void removeSegment(JsonValue const& j, double at);

  Scenario& out_;
  Model work_;
  std::unordered_map<std::string, Orb::U32> counters_;
  Names dcByName_;
  Names hostByName_;
  Names vmByName_;
  Names dvsByName_;
  Names dvsDatacenter_;  // distributed switch key -> datacenter key
  Names scopeByName_;
  // The manager's segments as the timeline has made them so far.
  std::vector<Data::VxlanSegment> segments_;
  std::vector<ClusterInfo> clusters_;
  std::unordered_map<std::string, std::size_t> clusterByName_;
  // Datacenter key -> distributed port-group name -> key.
  std::unordered_map<std::string, Names> dvPortGroups_;
  // Host key -> the keys of the VMs on it.
  std::unordered_map<std::string, std::unordered_set<std::string>> vmsOnHost_;
  // Distributed switch key -> its next free port number.
  std::unordered_map<std::string, Orb::U32> dvsPorts_;
  // The events still to play, by time; equal times keep their order.
  std::multimap<double, std::function<void(double)>> pending_;
};

// The host's standard port group of that display name; `where` fails when there is none.
Data::PortGroup& standardPortGroup(JsonValue const& where, Data::Host& host);

// Fills the VLAN fields of a port group from "vlan" (0 = none; 4095 on a standard switch = all) or
// "trunk" ("100-200,300").
void readVlans(JsonValue const& j, Data::PortGroup& pg, bool standard);

}  // namespace VmwareVI::Sim
