#pragma once

#include <cstddef>
#include <vector>

#include "platform/vmwarevi/VsData.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

// The vShield Manager's REST answers, decoded while they arrive. Only each record's direct children are
// read (and the children of the few that group two values); anything else is skipped. A document of
// another shape, a record without its key or a number that is not one throws VimXmlError.
namespace VmwareVI::Rest {

// clusterMappings/clusterMapping.
std::vector<Data::Cluster> readClusters(VimXmlReader& reader);
// multicastRanges/multicastRange.
std::vector<Data::MulticastAddrRange> readMulticastRanges(VimXmlReader& reader);
// segmentRanges/segmentRange.
std::vector<Data::VniRange> readSegmentRanges(VimXmlReader& reader);
// vdnScopes/vdnScope.
std::vector<Data::NetworkScope> readScopes(VimXmlReader& reader);

// One page of virtualWires/dataPage: its wires are appended to `into`.
struct WirePage {
  std::size_t totalCount = 0;  // of every page
  std::size_t wires = 0;       // on this one
};
WirePage readWirePage(VimXmlReader& reader, std::vector<Data::VxlanSegment>& into);

}  // namespace VmwareVI::Rest
