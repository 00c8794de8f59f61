#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/vmwarevi/VsData.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

// The vShield Manager's REST answers, decoded while they arrive. Only each record's direct children are
// read (and the children of the few that group two values); anything else is skipped. A document of
// another shape, a record without its key, a number that is not one or more records than a list's bound
// throws VimXmlError.
namespace VmwareVI::Rest {

// The most records of each kind a manager is taken to have: a few times what one can hold. vCenter takes at
// most 10,000 distributed port groups, and so a manager at most 10,000 logical switches (virtual wires);
// vCenter's 2,500 hosts bound its clusters. Transport zones, segment ID pools and multicast ranges are
// counted in tens; a thousand of each is plenty.
inline constexpr std::size_t kMostWires = 40000;
inline constexpr std::size_t kMostClusters = 10000;
inline constexpr std::size_t kMostRanges = 1000;
inline constexpr std::size_t kMostScopes = 1000;

// clusterMappings/clusterMapping.
std::vector<Data::Cluster> readClusters(VimXmlReader& reader, std::size_t most = kMostClusters);
// multicastRanges/multicastRange.
std::vector<Data::MulticastAddrRange> readMulticastRanges(VimXmlReader& reader, std::size_t most = kMostRanges);
// segmentRanges/segmentRange.
std::vector<Data::VniRange> readSegmentRanges(VimXmlReader& reader, std::size_t most = kMostRanges);
// vdnScopes/vdnScope.
std::vector<Data::NetworkScope> readScopes(VimXmlReader& reader, std::size_t most = kMostScopes);

// One page of virtualWires/dataPage: its wires are appended to `into`, which holds at most `most`.
struct WirePage {
  std::size_t totalCount = 0;             // of every page
  std::size_t wires = 0;                  // on this one
  std::optional<std::size_t> startIndex;  // where the manager says it starts, when it says
};
WirePage readWirePage(VimXmlReader& reader, std::vector<Data::VxlanSegment>& into, std::size_t most = kMostWires);

}  // namespace VmwareVI::Rest
