/*
 * Keeps the five tables current by sending an update to the table of its record type: a record
 * enters or replaces by its key, while a Removal picks the table by its kind and the record by its
 * key.
 */
#include "platform/vmwarevi/sim/Model.h"

namespace VmwareVI::Sim {

void Model::apply(Data::Update const& update) {
  struct Visitor {
    Model& m;
    void operator()(Data::Datacenter const& r) { m.datacenters.put(r); }
    void operator()(Data::Dvs const& r) { m.dvses.put(r); }
    void operator()(Data::PortGroup const& r) { m.portGroups.put(r); }
    void operator()(Data::Host const& r) { m.hosts.put(r); }
    void operator()(Data::Vm const& r) { m.vms.put(r); }
    void operator()(Data::Removal const& r) {
      switch (r.kind) {
        case Data::Kind::datacenter:
          return m.datacenters.erase(r.key);
        case Data::Kind::dvs:
          return m.dvses.erase(r.key);
        case Data::Kind::portGroup:
          return m.portGroups.erase(r.key);
        case Data::Kind::host:
          return m.hosts.erase(r.key);
        case Data::Kind::vm:
          return m.vms.erase(r.key);
      }
    }
  };
  std::visit(Visitor{*this}, update);
}

// The lists are copies in the tables' walking order, so a later apply leaves a snapshot as it was.
Data::Inventory Model::snapshot() const {
  return Data::Inventory{datacenters.all(), dvses.all(), portGroups.all(), hosts.all(), vms.all()};
}

}  // namespace VmwareVI::Sim
