/*
 * Fills in the vShield manager's part of the scenario: prepared clusters, address and VNI ranges,
 * network scopes and VXLAN segments. readVshield builds the state at the start and leaves a copy
 * of the segments in segments_, which addSegment and removeSegment then edit as the timeline
 * plays. Clusters and distributed port groups must have been read before, since segments and the
 * cluster list are resolved against them.
 */
#include <algorithm>

#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

void Builder::readVshield(JsonValue const& j) {
  j.onlyKeys({"username", "password", "multicastRanges", "vniRanges", "networkScopes", "segments"});
  out_.hasVshield = true;
  out_.vsUsername = j.member("username").text();
  out_.vsPassword = j.member("password").text();
  Data::VsConfiguration& c = out_.vshield;

  // The clusters prepared for VXLAN, with the switch they use.
  c.clusters.emplace();
  // Clusters with no VXLAN switch are left out; when none has one the list is present but empty.
  for (auto const& info : clusters_)
    if (!info.vxlanDvs.empty()) c.clusters->push_back(Data::Cluster{info.key, info.name, info.vxlanDvs});

  // Created even when the document leaves the section out, so that the list is then empty and not
  // absent. The same goes for the sections below.
  c.multicastAddrRanges.emplace();
  for (auto const& r : j.elements("multicastRanges")) {
    r.onlyKeys({"name", "low", "high"});
    // The key is the position counted from 1: the size is 0 before the first range is added, so
    // that one gets "1".
    c.multicastAddrRanges->push_back(Data::MulticastAddrRange{std::to_string(c.multicastAddrRanges->size() + 1),
                                                              r.text("name", ""), r.member("low").text(),
                                                              r.member("high").text()});
  }

  c.vniRanges.emplace();
  for (auto const& r : j.elements("vniRanges")) {
    r.onlyKeys({"name", "low", "high"});
    // A VNI has 24 bits, so the highest is 16777215. The check comes before the cast to 32 bits,
    // which therefore loses nothing.
    constexpr Orb::S64 kMaxVni = (1 << 24) - 1;
    c.vniRanges->push_back(Data::VniRange{std::to_string(c.vniRanges->size() + 1), r.text("name", ""),
                                          static_cast<Orb::U32>(r.member("low").integer(1, kMaxVni)),
                                          static_cast<Orb::U32>(r.member("high").integer(1, kMaxVni))});
  }

  c.networkScopes.emplace();
  for (auto const& s : j.elements("networkScopes")) {
    s.onlyKeys({"name", "description"});
    // Scopes are entered before the segments are read, because a segment names its scope. newKey
    // counts for each prefix, so the first is "vdnscope-1".
    Data::NetworkScope scope{newKey("vdnscope-"), s.member("name").text(), s.text("description", "")};
    enterName(scopeByName_, s.member("name"), scope.displayName, scope.key, "network scope");
    c.networkScopes->push_back(std::move(scope));
  }

  c.vxlanSegments.emplace();
  for (auto const& s : j.elements("segments")) c.vxlanSegments->push_back(readSegment(s));
  // The copy is what the timeline edits; the configuration keeps the segments of the start.
  segments_ = *c.vxlanSegments;
}

Data::VxlanSegment Builder::readSegment(JsonValue const& s) {
  s.onlyKeys({"name", "vni", "scope", "portGroups", "description", "controlPlaneMode", "multicastAddr"});
  Data::VxlanSegment seg;
  seg.key = newKey("virtualwire-");
  seg.displayName = s.member("name").text();
  seg.description = s.text("description", "");
  seg.revision = 1;
  seg.controlPlaneMode = s.text("controlPlaneMode", "UNICAST_MODE");
  seg.multicastAddr = s.text("multicastAddr", "");
  seg.vni = static_cast<Orb::U32>(s.member("vni").integer(1, (1 << 24) - 1));
  seg.networkScope = keyOf(scopeByName_, s.member("scope"), s.member("scope").text(), "network scope");
  // A segment's wire port groups are distributed port groups, named as in their datacenter.
  for (auto const& p : s.elements("portGroups")) {
    std::string key;
    // A segment has no key to name a datacenter, so a port group name that occurs in two of them
    // cannot be used here.
    for (auto const& [dc, names] : dvPortGroups_) {
      auto const it = names.find(p.text());
      if (it == names.end()) continue;
      if (!key.empty()) p.fail("names port groups of several datacenters");
      key = it->second;
    }
    if (key.empty()) p.fail("no distributed port group named \"" + p.text() + "\"");
    seg.dvsPortGroups.push_back(key);
  }
  return seg;
}

void Builder::addSegment(JsonValue const& j, double at) {
  if (!out_.hasVshield) j.fail("the scenario has no vShield manager");
  Data::VxlanSegment seg = readSegment(j);
  // Names have to be unique among the present segments, since removeSegment finds its segment by
  // name. The name of a removed one may be used again.
  for (auto const& s : segments_)
    if (s.displayName == seg.displayName) j.member("name").fail("a segment named \"" + seg.displayName + "\" exists");
  segments_.push_back(std::move(seg));
  // Each entry holds the full list and not the difference: with two segments at the start, adding
  // one at 20 records all three for that time.
  out_.segmentChanges.push_back(SegmentsChange{at, segments_});
}

void Builder::removeSegment(JsonValue const& j, double at) {
  auto const named = std::find_if(segments_.begin(), segments_.end(),
                                  [&](Data::VxlanSegment const& s) { return s.displayName == j.text(); });
  if (named == segments_.end()) j.fail("no segment named \"" + j.text() + "\"");
  // The key is not given out again, as newKey only counts up: after "virtualwire-2" is removed,
  // the next segment added still gets a higher number.
  segments_.erase(named);
  out_.segmentChanges.push_back(SegmentsChange{at, segments_});
}

}  // namespace VmwareVI::Sim
