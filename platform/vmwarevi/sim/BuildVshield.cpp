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
  for (auto const& info : clusters_)
    if (!info.vxlanDvs.empty()) c.clusters->push_back(Data::Cluster{info.key, info.name, info.vxlanDvs});

  c.multicastAddrRanges.emplace();
  for (auto const& r : j.elements("multicastRanges")) {
    r.onlyKeys({"name", "low", "high"});
    c.multicastAddrRanges->push_back(Data::MulticastAddrRange{std::to_string(c.multicastAddrRanges->size() + 1),
                                                              r.text("name", ""), r.member("low").text(),
                                                              r.member("high").text()});
  }

  c.vniRanges.emplace();
  for (auto const& r : j.elements("vniRanges")) {
    r.onlyKeys({"name", "low", "high"});
    constexpr Orb::S64 kMaxVni = (1 << 24) - 1;
    c.vniRanges->push_back(Data::VniRange{std::to_string(c.vniRanges->size() + 1), r.text("name", ""),
                                          static_cast<Orb::U32>(r.member("low").integer(1, kMaxVni)),
                                          static_cast<Orb::U32>(r.member("high").integer(1, kMaxVni))});
  }

  Names scopes;
  c.networkScopes.emplace();
  for (auto const& s : j.elements("networkScopes")) {
    s.onlyKeys({"name", "description"});
    Data::NetworkScope scope{newKey("vdnscope-"), s.member("name").text(), s.text("description", "")};
    enterName(scopes, s.member("name"), scope.displayName, scope.key, "network scope");
    c.networkScopes->push_back(std::move(scope));
  }

  c.vxlanSegments.emplace();
  for (auto const& s : j.elements("segments")) {
    s.onlyKeys({"name", "vni", "scope", "portGroups", "description", "controlPlaneMode", "multicastAddr"});
    Data::VxlanSegment seg;
    seg.key = newKey("virtualwire-");
    seg.displayName = s.member("name").text();
    seg.description = s.text("description", "");
    seg.revision = 1;
    seg.controlPlaneMode = s.text("controlPlaneMode", "UNICAST_MODE");
    seg.multicastAddr = s.text("multicastAddr", "");
    seg.vni = static_cast<Orb::U32>(s.member("vni").integer(1, (1 << 24) - 1));
    seg.networkScope = keyOf(scopes, s.member("scope"), s.member("scope").text(), "network scope");
    // A segment's wire port groups are distributed port groups, named as in their datacenter.
    for (auto const& p : s.elements("portGroups")) {
      std::string key;
      for (auto const& [dc, names] : dvPortGroups_) {
        auto const it = names.find(p.text());
        if (it == names.end()) continue;
        if (!key.empty()) p.fail("names port groups of several datacenters");
        key = it->second;
      }
      if (key.empty()) p.fail("no distributed port group named \"" + p.text() + "\"");
      seg.dvsPortGroups.push_back(key);
    }
    c.vxlanSegments->push_back(std::move(seg));
  }
}

}  // namespace VmwareVI::Sim
