/*
 * Copies configuration read as plain data into the model entities. For each collection, syncVs
 * supplies an iterator and the calls that delete or enter an entry; sync skips collections that
 * were not read and passes the others to syncKeyed, which pairs records and entries by key. The
 * fill overload for the record's type then sets the fields of the entry.
 */
#include "platform/vmwarevi/VsSync.h"

#include "platform/orb/SyncKeys.h"

namespace VmwareVI {

namespace {

using Orb::keyField;
using Orb::Name;
using Orb::syncKeyed;

// The fill overloads set fields only. The key was fixed when the entry was entered, so a record
// with a new key becomes a new entry, not a renamed one.
void fill(Cluster& e, Data::Cluster const& r) {
  e.displayNameIs(r.displayName);
  e.dvsRefIs(r.dvsRef);
}

void fill(MulticastAddrRange& e, Data::MulticastAddrRange const& r) {
  e.displayNameIs(r.displayName);
  e.lowIs(r.low);
  e.highIs(r.high);
}

void fill(NetworkScope& e, Data::NetworkScope const& r) {
  e.displayNameIs(r.displayName);
  e.descIs(r.desc);
}

void fill(VniRange& e, Data::VniRange const& r) {
  e.displayNameIs(r.displayName);
  e.lowIs(r.low);
  e.highIs(r.high);
}

void fill(VxlanSegment& e, Data::VxlanSegment const& r) {
  e.displayNameIs(r.displayName);
  e.descriptionIs(r.description);
  e.revisionIs(r.revision);
  e.controlPlaneModeIs(r.controlPlaneMode);
  e.multicastAddrIs(r.multicastAddr);
  e.vniIs(r.vni);
  e.networkScopeIs(r.networkScope);
  // Port groups are plain strings that serve as their own keys, so there is nothing to fill. With
  // a and b in the model and b and c in the record, a is deleted and c is set.
  syncKeyed(
      e.dvsPortGroupIterator(), r.dvsPortGroups, [](std::string const& k) -> std::string const& { return k; },
      [&](Orb::String8 const& k) { e.dvsPortGroupDel(k); }, [&](std::string const& k) { e.dvsPortGroupIs(k, true); });
}

// One collection of the model; `entryIs(key)` finds or enters the entry.
template <class Iterator, class Records, class Del, class EntryIs>
void sync(Iterator it, std::optional<Records> const& records, Del del, EntryIs entryIs) {
  // Absent and empty differ: a collection that was not read keeps its entries, while one read as
  // empty loses them all.
  if (!records) return;
  syncKeyed(std::move(it), *records, keyField, del, [&](auto const& r) { fill(*entryIs(Name(r.key)), r); });
}

}  // namespace

// The collections are handled independently, so a batch that read only the clusters leaves ranges,
// scopes and segments as they were.
void syncVs(VS& vs, Data::VsConfiguration const& c) {
  sync(
      vs.clusterIterator(), c.clusters, [&](Name const& k) { vs.clusterDel(k); },
      [&](Name const& k) { return vs.clusterIs(k); });
  sync(
      vs.multicastAddrRangeIterator(), c.multicastAddrRanges, [&](Name const& k) { vs.multicastAddrRangeDel(k); },
      [&](Name const& k) { return vs.multicastAddrRangeIs(k); });
  sync(
      vs.networkScopeIterator(), c.networkScopes, [&](Name const& k) { vs.networkScopeDel(k); },
      [&](Name const& k) { return vs.networkScopeIs(k); });
  sync(
      vs.vniRangeIterator(), c.vniRanges, [&](Name const& k) { vs.vniRangeDel(k); },
      [&](Name const& k) { return vs.vniRangeIs(k); });
  sync(
      vs.vxlanSegmentIterator(), c.vxlanSegments, [&](Name const& k) { vs.vxlanSegmentDel(k); },
      [&](Name const& k) { return vs.vxlanSegmentIs(k); });
}

}  // namespace VmwareVI
