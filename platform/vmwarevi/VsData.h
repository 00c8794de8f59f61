#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/orb/Types.h"

// The vShield manager's VXLAN configuration as plain data, read by a backend on the REST worker thread.
// Each collection is present when the batch read it; a present collection is complete.
namespace VmwareVI::Data {

struct Cluster {
  std::string key;
  std::string displayName;
  std::string dvsRef;
};

struct MulticastAddrRange {
  std::string key;
  std::string displayName;
  std::string low;
  std::string high;
};

struct NetworkScope {
  std::string key;
  std::string displayName;
  std::string desc;
};

struct VniRange {
  std::string key;
  std::string displayName;
  Orb::U32 low = 0;
  Orb::U32 high = 0;
};

struct VxlanSegment {
  std::string key;
  std::string displayName;
  std::string description;
  Orb::U32 revision = 0;
  std::string controlPlaneMode;
  std::string multicastAddr;
  Orb::U32 vni = 0;
  std::string networkScope;
  std::vector<std::string> dvsPortGroups;
};

struct VsConfiguration {
  std::optional<std::vector<Cluster>> clusters;
  std::optional<std::vector<MulticastAddrRange>> multicastAddrRanges;
  std::optional<std::vector<NetworkScope>> networkScopes;
  std::optional<std::vector<VniRange>> vniRanges;
  std::optional<std::vector<VxlanSegment>> vxlanSegments;
};

}  // namespace VmwareVI::Data
