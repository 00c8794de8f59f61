#pragma once

#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/sim/Keyed.h"

namespace VmwareVI::Sim {

// The simulated vCenter's inventory: what a full retrieval reads, changed one object at a time.
class Model {
 public:
  Keyed<Data::Datacenter> datacenters;
  Keyed<Data::Dvs> dvses;
  Keyed<Data::PortGroup> portGroups;
  Keyed<Data::Host> hosts;
  Keyed<Data::Vm> vms;

  // Enters, replaces or removes the object of the update.
  void apply(Data::Update const& update);
  Data::Inventory snapshot() const;
};

}  // namespace VmwareVI::Sim
