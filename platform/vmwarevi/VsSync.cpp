/*
 * Brings a vShield model in line with a configuration read from the manager, a limited number of
 * changes per call. VsApply::step goes through the collections in a fixed order; in each, the
 * entries the read no longer has are deleted first, then its records are entered or updated. The
 * cursor keeps the place between calls. A collection the read did not bring is left alone, whereas
 * one that is present but empty clears the model's.
 */
#include "platform/vmwarevi/VsSync.h"

#include "platform/orb/SyncKeys.h"

namespace VmwareVI {

namespace {

using Orb::keyField;
using Orb::Name;
using Orb::syncKeyed;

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
  // The port groups are synchronised whole within the segment's own change, so a segment counts
  // once however many it has.
  syncKeyed(
      e.dvsPortGroupIterator(), r.dvsPortGroups, [](std::string const& k) -> std::string const& { return k; },
      [&](Orb::String8 const& k) { e.dvsPortGroupDel(k); }, [&](std::string const& k) { e.dvsPortGroupIs(k, true); });
}

// Up to `changes` more changes to one collection of the model (`entryIs(key)` finds or enters the entry),
// those spent taken off; whether the collection is done.
template <class Iterator, class Records, class Del, class EntryIs>
bool syncSome(VsApply::Cursor& at, Iterator it, std::optional<Records> const& records, Del del, EntryIs entryIs,
              std::size_t& changes) {
  if (!records) return true;
  if (!at.listed) {
    // Listed once per collection and kept as keys, so that no iterator into the model has to
    // outlive a turn of the loop.
    at.gone = Orb::missingKeys(std::move(it), *records, keyField);
    at.listed = true;
  }
  // Deletions and records draw on the same share: with 100 left, 30 entries gone and 100 records,
  // this call deletes 30 and fills 70, and the next fills the other 30.
  for (; at.removed < at.gone.size() && changes > 0; ++at.removed, --changes) del(at.gone[at.removed]);
  for (; at.next < records->size() && changes > 0; ++at.next, --changes) {
    auto const& r = (*records)[at.next];
    fill(*entryIs(Name(r.key)), r);
  }
  // Judged by position, not by what is left of the share: a collection finished by the very last
  // change is done.
  return at.removed == at.gone.size() && at.next == records->size();
}

// Must match the switch below, whose default stands for the last index, 4.
constexpr std::size_t kCollections = 5;

// The collection `at.collection` of the model, in the order the configuration lists them.
bool syncSome(VsApply::Cursor& at, VS& vs, Data::VsConfiguration const& c, std::size_t& changes) {
  switch (at.collection) {
    case 0:
      return syncSome(
          at, vs.clusterIterator(), c.clusters, [&](Name const& k) { vs.clusterDel(k); },
          [&](Name const& k) { return vs.clusterIs(k); }, changes);
    case 1:
      return syncSome(
          at, vs.multicastAddrRangeIterator(), c.multicastAddrRanges,
          [&](Name const& k) { vs.multicastAddrRangeDel(k); },
          [&](Name const& k) { return vs.multicastAddrRangeIs(k); }, changes);
    case 2:
      return syncSome(
          at, vs.networkScopeIterator(), c.networkScopes, [&](Name const& k) { vs.networkScopeDel(k); },
          [&](Name const& k) { return vs.networkScopeIs(k); }, changes);
    case 3:
      return syncSome(
          at, vs.vniRangeIterator(), c.vniRanges, [&](Name const& k) { vs.vniRangeDel(k); },
          [&](Name const& k) { return vs.vniRangeIs(k); }, changes);
    default:
      return syncSome(
          at, vs.vxlanSegmentIterator(), c.vxlanSegments, [&](Name const& k) { vs.vxlanSegmentDel(k); },
          [&](Name const& k) { return vs.vxlanSegmentIs(k); }, changes);
  }
}

}  // namespace

VsApply::VsApply(std::shared_ptr<Data::VsConfiguration const> configuration)
    : configuration_(std::move(configuration)) {}

// `vs` must not be null. Another model than last time has none of the earlier slices, so the walk
// starts over with it.
bool VsApply::step(VS::Ptr const& vs, std::size_t changes) {
  if (vs != vs_) {
    vs_ = vs;
    at_ = Cursor();
  }
  while (at_.collection < kCollections) {
    if (!syncSome(at_, *vs_, *configuration_, changes)) return false;
    std::size_t const next = at_.collection + 1;
    // A fresh cursor, so that the next collection lists its own missing keys.
    at_ = Cursor();
    at_.collection = next;
  }
  return true;
}

}  // namespace VmwareVI
