#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/vmwarevi/VmwareViInventory.h"

// vCenter's inventory as plain data: what a backend reads on its worker thread and hands to the activity
// loop, where the shared apply code turns it into mutator calls on VmwareVI::VI. Every record is the whole
// current state of its object; keys are vCenter's object references.
namespace VmwareVI::Data {

using Text = std::string;
using TextMap = std::vector<std::pair<Text, Text>>;

struct PortGroup {
  Text key;
  Text pgName;
  Orb::S32 vlanId = 0;
  Text accessVlanId;
  Text switchRef;
  bool trunk = false;
  Text trunkAllowedVlans;
  Orb::S32 sVlanId = 0;
  Orb::S32 eVlanId = 0;
  bool active = true;
};

// The neighbour fields (peer...) are not part of it: they come from the host network information.
struct Pnic {
  Text key;
  Orb::U8 pnicId = 0;
  Text macAddress;
  Text uplinkPortKey;
  Text switchId;
  Text dvsName;
  Text label;
  Text uplinkName;
  Text deviceName;
  Interface::EthDuplex duplex = Interface::EthDuplex::unknown;
  Interface::EthSpeed speed = Interface::EthSpeed::unknown;
  Orb::S32 mtu = 0;
  Text vendor;
  Text model;
  bool active = true;
  Orb::U32 configId = 0;
  Interface::IntfOperStatus operStatus = Interface::IntfOperStatus::unknown;
  Interface::LinkStatus linkStatus = Interface::LinkStatus::unknown;
};

struct Vnic {
  Text key;
  Text macAddress;
  Lan::IpAddrWithMask ipAddrWithMask;
  Text portKey;
  Text dvsName;
  Text switchId;
  Text label;
  Text portGroup;
  bool active = true;
  Orb::U32 configId = 0;
  Orb::S32 mtu = 0;
  PeerType vnicType = PeerType::none;
};

struct Host {
  Text key;
  Orb::S32 hostId = 0;
  Text hostName;
  Text networkId;
  Text dcRef;
  Text parentRef;
  Text cpuDescription;
  Orb::U32 numCpus = 0;
  Orb::U32 numCores = 0;
  Text vendor;
  Text model;
  Text serviceTag;
  std::vector<Pnic> pnics;
  std::vector<PortGroup> portGroups;  // standard port groups
  std::vector<Vnic> vnics;            // VMkernel NICs
  TextMap vswitches;                  // switch id -> switch name
  Orb::S32 pnicId = 0;
};

struct Vm {
  Text key;
  Text vmName;
  Text hostRef;
  Text hostName;
  FTStatus ftStatus = FTStatus::notConfigured;
  Text vmotionDst;
  bool inVmotion = false;
  bool vmotionFailed = false;
  bool powerState = false;
  VmType vmType = VmType::virtualMachine;
  std::vector<Vnic> vnics;
};

struct Dvs {
  Text key;
  Text uuId;
  Text dvsName;
};

// A datacenter with the folder and compute resources through which its hosts name it.
struct Datacenter {
  Text key;
  Text name;
  Text hostFolder;
  std::vector<Text> computeResources;
};

enum class Kind { datacenter, dvs, portGroup, host, vm };

struct Removal {
  Kind kind = Kind::vm;
  Text key;
};

// One change: an object that appeared or changed (its whole state), or one that went.
using Update = std::variant<Datacenter, Dvs, PortGroup, Host, Vm, Removal>;
using Updates = std::vector<Update>;

// Everything, as a full retrieval reads it.
struct Inventory {
  std::vector<Datacenter> datacenters;
  std::vector<Dvs> dvses;
  std::vector<PortGroup> portGroups;  // distributed port groups
  std::vector<Host> hosts;
  std::vector<Vm> vms;
};

// What one discovery protocol reports about the device at the far end of a physical NIC.
struct Peer {
  Text deviceId;  // CDP device id, LLDP chassis id
  Text portId;
  Text systemName;
  Text mgmtAddr;
};

// The network hint of one physical NIC: its neighbour by CDP and/or LLDP (empty deviceId: none).
struct PnicHint {
  Text pnicKey;
  Peer cdp;
  Peer lldp;
};

// A host to ask for its neighbours: its key and, as the inventory read it, its network system.
struct HostQuery {
  Text hostKey;
  Text networkId;
};

struct HostHints {
  Text hostKey;
  std::vector<PnicHint> pnics;
};

}  // namespace VmwareVI::Data
