// "show guestwatch vxlan segment pool NAME": one segment pool with the VTEPs of its segments.
#include <array>
#include <iomanip>
#include <sstream>

#include "common/StringHelpers.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "vshield/CliAnswer.h"
#include "vshield/TextTable.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VtepRows.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {

// The order here must match that of the cells in the row callback, which are paired with the
// columns by position. The cell array takes its size from this one, so a column added without a
// cell compiles and gets an empty text.
constexpr std::array<TableColumn, 7> kColumns{{{"Vxlan Segment", 21, 20},
                                               {"Cluster", 21, 20},
                                               {"Host", 35, 34},
                                               {"VTEP IP", 21, 20},
                                               {"DVS", 21, 20},
                                               {"VLAN", 8, 7},
                                               {"MTU", 5, 5}}};
// Wider than the longest label: "Description: " has 13 characters and gets 2 spaces, "Name: " has
// 6 and gets 9, so the values line up.
constexpr int kLabelWidth = 15;

// The first scope of that display name; null when none.
VmwareVI::NetworkScope::PtrConst scopeNamed(VmwareVI::VS const& vs, Orb::String8 const& pool) {
  for (auto it = vs.networkScopeIteratorConst(); it; ++it)
    if (it->displayName() == pool) return it.ptr();
  return nullptr;
}

std::string joinedNames(VxlanSegmentList const& segments) {
  std::vector<std::string> names;
  for (auto const& segment : segments) names.push_back(segment->displayName().stringValue());
  return joinTexts(names, ", ");
}

void writeHeaderLine(std::ostream& os, char const* label, std::string const& value) {
  // setw holds for the next output only, so the label is padded and the value is not.
  os << std::setw(kLabelWidth) << label << formatDisplay(value) << '\n';
}

}  // namespace

void VShieldCallback::handleShowGuestWatchVxlanSegmentPoolDetail(Orb::U32 socket, Orb::String8 pool) const {
  GW_TRACE(5,
           "void GuestWatch::VShieldCallback::handleShowGuestWatchVxlanSegmentPoolDetail(U32, Orb::String8) const"
           " pool: "
               << Orb::printable(pool.stringValue()));
  auto const scope = scopeNamed(*vs(), pool);
  // An unknown pool still has to be answered, with an empty text, because answerAndClose is also
  // what closes the connection.
  if (!scope) {
    answerAndClose(socket, "");
    return;
  }
  VxlanSegmentList segments;
  WirePgToVtepPgMap wirePgToVtepPg;
  VtepPgToVmkMap vtepPgToVmk;
  // The segments must be collected first: the map from wire to VTEP port groups is built from
  // them. The VTEP-to-vmk map depends on the inventory alone.
  buildListOfVxlanSegmentsInScope(vs(), pool, segments);
  buildVirtualWirePgToVtepPgMap(vi(), segments, wirePgToVtepPg);
  buildVtepPgToVmkMap(vi(), vtepPgToVmk);

  std::ostringstream os;
  // Stays in force on the stream; without it setw would put the padding in front of the labels.
  os << std::left;
  writeHeaderLine(os, "Name: ", scope->displayName());
  writeHeaderLine(os, "Description: ", scope->desc());
  writeHeaderLine(os, "Segments: ", joinedNames(segments));
  os << '\n';
  writeTableHeader(os, kColumns);

  forEachVtepRow(*vi(), segments, wirePgToVtepPg, vtepPgToVmk,
                 {.hosts = false, .vmkMissingTail = "...skipping this Host/VTEP"}, [&](VtepRow const& row) {
                   // A host whose parent is no known cluster shows "--" for both columns. A known
                   // cluster whose switch is not found keeps its name and shows "--" for the DVS
                   // alone; the row is written either way.
                   std::string cluster = "--";
                   std::string dvs = "--";
                   // The cluster comes from the vShield inventory by the host's parent, its switch
                   // from the VMware inventory by the cluster's reference.
                   if (auto const entry = vs()->cluster(row.host.parentRef())) {
                     cluster = entry->displayName().stringValue();
                     if (auto const sw = vi()->dvs(entry->dvsRef())) dvs = sw->dvsName().stringValue();
                   }
                   std::array<std::string, kColumns.size()> const cells{
                       row.segment.displayName().stringValue(),
                       cluster,
                       row.host.hostName().stringValue(),
                       row.vmk.ipAddrWithMask().stringValue().stringValue(),
                       dvs,
                       std::to_string(row.vtepPg.vlanId()),
                       std::to_string(row.vmk.mtu())};
                   GW_TRACE(6, "Adding row: " << joinTexts(cells, "  "));
                   writeTableRow(os, kColumns, cells);
                 });
  // The text is gathered in full and sent once, as the connection closes with it. A pool without
  // rows still gets its name, description and table header, unlike an unknown pool.
  answerAndClose(socket, os.str());
}

}  // namespace GuestWatch
