/*
 * Turns plain inventory records into calls on the VI object. Each record goes to the enter
 * overload for its type, which finds or creates the object under its key and lets fill set the
 * fields, down to the NICs of a host or VM; datacenters are kept as map entries instead.
 * syncInventory first deletes the top-level objects that the records lack, while applyUpdates
 * deletes those only on a Removal. Observers are told during these calls, so their order is part
 * of the behaviour.
 */
#include "platform/vmwarevi/InventorySync.h"

#include <algorithm>

#include "platform/orb/SyncKeys.h"

namespace VmwareVI {

namespace {

using Orb::keyField;
using Orb::Name;
using Orb::pairKey;
using Orb::removeMissing;
using Orb::syncKeyed;

// Serves both the distributed port groups held by VI and the standard ones held by a host.
void fill(PortGroup& e, Data::PortGroup const& r) {
  e.pgNameIs(r.pgName);
  e.vlanIdIs(r.vlanId);
  e.accessVlanIdIs(r.accessVlanId);
  e.switchRefIs(r.switchRef);
  e.trunkIs(r.trunk);
  e.trunkAllowedVlansIs(r.trunkAllowedVlans);
  e.sVlanIdIs(r.sVlanId);
  e.eVlanIdIs(r.eVlanId);
  e.activeIs(r.active);
}

// The configuration id goes last: its readers take it as "the NIC's configuration is complete".
void fill(Pnic& e, Data::Pnic const& r) {
  e.pnicIdIs(r.pnicId);
  e.macAddressIs(r.macAddress);
  e.uplinkPortKeyIs(r.uplinkPortKey);
  e.switchIdIs(r.switchId);
  e.dvsNameIs(r.dvsName);
  e.labelIs(r.label);
  e.uplinkNameIs(r.uplinkName);
  e.deviceNameIs(r.deviceName);
  e.duplexIs(r.duplex);
  e.speedIs(r.speed);
  e.mtuIs(r.mtu);
  e.vendorIs(r.vendor);
  e.modelIs(r.model);
  e.activeIs(r.active);
  e.operStatusIs(r.operStatus);
  e.linkStatusIs(r.linkStatus);
  e.configIdIs(r.configId);
}

void fill(Vnic& e, Data::Vnic const& r) {
  e.macAddressIs(r.macAddress);
  e.ipAddrWithMaskIs(r.ipAddrWithMask);
  e.portKeyIs(r.portKey);
  e.dvsNameIs(r.dvsName);
  e.switchIdIs(r.switchId);
  e.labelIs(r.label);
  e.portGroupIs(r.portGroup);
  e.activeIs(r.active);
  e.mtuIs(r.mtu);
  e.vnicTypeIs(r.vnicType);
  e.configIdIs(r.configId);
}

template <class Owner>
void syncPortGroups(Owner& owner, std::vector<Data::PortGroup> const& records) {
  syncKeyed(
      owner.portGroupIterator(), records, keyField, [&](Name const& k) { owner.portGroupDel(k); },
      [&](Data::PortGroup const& r) { fill(*owner.portGroupIs(Name(r.key)), r); });
}

// Works for hosts and VMs alike, as both offer their vnics under the same accessor names. The
// records are the owner's whole set, hence the delete callback.
template <class Owner>
void syncVnics(Owner& owner, std::vector<Data::Vnic> const& records) {
  syncKeyed(
      owner.vnicIterator(), records, keyField, [&](Name const& k) { owner.vnicDel(k); },
      [&](Data::Vnic const& r) { fill(*owner.vnicIs(Name(r.key)), r); });
}

// The switches and port groups come before the NICs that name them.
void fill(EsxHost& e, Data::Host const& r) {
  e.hostIdIs(r.hostId);
  e.hostNameIs(r.hostName);
  e.networkIdIs(r.networkId);
  e.dcRefIs(r.dcRef);
  e.parentRefIs(r.parentRef);
  e.cpuDescriptionIs(r.cpuDescription);
  e.numCpusIs(r.numCpus);
  e.numCoresIs(r.numCores);
  e.vendorIs(r.vendor);
  e.modelIs(r.model);
  e.serviceTagIs(r.serviceTag);
  // Each record is an id and name pair, so pairKey takes the place of keyField and a renamed
  // switch keeps its id.
  syncKeyed(
      e.vswitchIterator(), r.vswitches, pairKey, [&](Orb::String8 const& k) { e.vswitchDel(k); },
      [&](auto const& p) { e.vswitchIs(p.first, p.second); });
  syncPortGroups(e, r.portGroups);
  syncKeyed(
      e.pnicIterator(), r.pnics, keyField, [&](Name const& k) { e.pnicDel(k); },
      [&](Data::Pnic const& p) { fill(*e.pnicIs(Name(p.key)), p); });
  syncVnics(e, r.vnics);
  e.pnicIdIs(r.pnicId);
}

// The end of a move is read when inVmotion clears: the new host and the failure flag come before it.
void fill(Vm& e, Data::Vm const& r) {
  e.vmNameIs(r.vmName);
  e.hostRefIs(r.hostRef);
  e.hostNameIs(r.hostName);
  e.ftStatusIs(r.ftStatus);
  e.vmotionDstIs(r.vmotionDst);
  e.vmotionFailedIs(r.vmotionFailed);
  e.inVmotionIs(r.inVmotion);
  e.powerStateIs(r.powerState);
  e.vmTypeIs(r.vmType);
  syncVnics(e, r.vnics);
}

void fill(DVS& e, Data::Dvs const& r) {
  e.uuIdIs(r.uuId);
  e.dvsNameIs(r.dvsName);
}

// Fills three maps that lead from a compute resource to the datacenter's name. With folder
// group-h2 and resource domain-c3, domain-c3 maps to group-h2, group-h2 to datacenter-1, and
// datacenter-1 to its name.
void enter(VI& vi, Data::Datacenter const& r) {
  vi.dcRefTodcNameIs(r.key, r.name);
  // Without a host folder only the name is set, as the other two maps need the folder as key or
  // value.
  if (r.hostFolder.empty()) return;
  vi.hostFolderTodcRefIs(r.hostFolder, r.key);
  auto const listed = [&](Orb::String8 const& c) {
    return std::find(r.computeResources.begin(), r.computeResources.end(), c.stringValue()) != r.computeResources.end();
  };
  // Drops resources that left this folder. Entries with another folder belong to other datacenters
  // and stay.
  for (auto it = vi.compResToHostFolderIterator(); it; ++it)
    if (it.value().stringValue() == r.hostFolder && !listed(it.key())) vi.compResToHostFolderDel(it.key());
  for (auto const& c : r.computeResources) vi.compResToHostFolderIs(c, r.hostFolder);
}

// The Is accessor returns the object already under the key or enters a new one, so an update keeps
// the object that others hold.
void enter(VI& vi, Data::Dvs const& r) { fill(*vi.dvsIs(Name(r.key)), r); }
void enter(VI& vi, Data::PortGroup const& r) { fill(*vi.portGroupIs(Name(r.key)), r); }
void enter(VI& vi, Data::Host const& r) { fill(*vi.esxHostIs(Name(r.key)), r); }
void enter(VI& vi, Data::Vm const& r) { fill(*vi.vmIs(Name(r.key)), r); }

// A datacenter goes with the folder and compute resources that lead to it.
void removeDatacenter(VI& vi, Orb::String8 const& key) {
  vi.dcRefTodcNameDel(key);
  // The removal carries only the datacenter's key, so its folders are found by value. Both loops
  // delete the entry their iterator stands on and need iterators that bear this.
  for (auto folder = vi.hostFolderTodcRefIterator(); folder; ++folder) {
    if (folder.value() != key) continue;
    for (auto c = vi.compResToHostFolderIterator(); c; ++c)
      if (c.value() == folder.key()) vi.compResToHostFolderDel(c.key());
    // The folder goes after its resources, because the inner loop matches them by its key.
    vi.hostFolderTodcRefDel(folder.key());
  }
}

void remove(VI& vi, Data::Removal const& r) {
  Name const key(r.key);
  // There is no default label, so a compiler can warn when a new Kind lacks its case.
  switch (r.kind) {
    case Data::Kind::datacenter:
      removeDatacenter(vi, r.key);
      return;
    case Data::Kind::dvs:
      vi.dvsDel(key);
      return;
    case Data::Kind::portGroup:
      vi.portGroupDel(key);
      return;
    case Data::Kind::host:
      vi.esxHostDel(key);
      return;
    case Data::Kind::vm:
      vi.vmDel(key);
      return;
  }
}

template <class Records>
void enterAll(VI& vi, Records const& records) {
  for (auto const& r : records) enter(vi, r);
}

}  // namespace

void syncInventory(VI& vi, Data::Inventory const& inventory) {
  // What went first, the objects that name others before those they name.
  removeMissing(vi.vmIterator(), inventory.vms, keyField, [&](Name const& k) { vi.vmDel(k); });
  removeMissing(vi.esxHostIterator(), inventory.hosts, keyField, [&](Name const& k) { vi.esxHostDel(k); });
  // These are the distributed port groups only; a host's standard ones are synced when that host
  // is filled.
  removeMissing(vi.portGroupIterator(), inventory.portGroups, keyField, [&](Name const& k) { vi.portGroupDel(k); });
  removeMissing(vi.dvsIterator(), inventory.dvses, keyField, [&](Name const& k) { vi.dvsDel(k); });
  // Goes through removeDatacenter instead of a plain delete, so that the folder and compute
  // resource entries go too.
  removeMissing(vi.dcRefTodcNameIterator(), inventory.datacenters, keyField,
                [&](Orb::String8 const& k) { removeDatacenter(vi, k); });
  // Then the rest, the objects that are named before those that name them.
  enterAll(vi, inventory.datacenters);
  enterAll(vi, inventory.dvses);
  enterAll(vi, inventory.portGroups);
  enterAll(vi, inventory.hosts);
  enterAll(vi, inventory.vms);
}

// Nothing is sorted by type here: a removal followed by a record with the same key yields a new
// object, so the order must come right from the caller.
void applyUpdates(VI& vi, Data::Updates const& updates) {
  for (auto const& u : updates) {
    std::visit(
        [&](auto const& r) {
          // Removal has no enter overload and needs its own branch. The other types pick theirs at
          // compile time, so a new Update alternative without one does not compile.
          if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Data::Removal>)
            remove(vi, r);
          else
            enter(vi, r);
        },
        u);
  }
}

}  // namespace VmwareVI
