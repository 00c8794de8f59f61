#include "vlan/PortGroupSm.h"

#include <charconv>
#include <string_view>

#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Factories.h"
#include "vlan/IntfStatusSm.h"
#include "vlan/VlanMessages.h"
#include "vlan/VlanSm.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

namespace {

// The leading decimal number of an access VLAN text (blanks and a sign may lead it; a text without digits
// reads 0), or 0 when that number is no VLAN id.
Orb::U16 leadingVlanId(std::string_view text) {
  auto const start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  bool const negative = text.front() == '-';
  // The sign is taken off by hand because from_chars accepts no plus sign, and no minus sign for
  // an unsigned type.
  if (negative || text.front() == '+') text.remove_prefix(1);
  unsigned long id = 0;
  auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The range is checked before narrowing: 65546 cut to 16 bits would read as VLAN 10. Trailing
  // text does not matter, so " 7x" reads 7.
  if (ec != std::errc() || (negative && id != 0) || id > ::Vlan::VlanId::kMax) return 0;
  return static_cast<Orb::U16>(id);
}

}  // namespace

void PortGroupSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::Vlan::PortGroupSm::handleInitialized()");
  initializedIs(true);
}

void PortGroupSm::handleVlanField() {
  if (initialized()) in_.parent->doUpdateAllowedVlans();
}

void PortGroupSm::handlePortGroup() {
  if (!initialized()) return;
  Ptr const self(this);  // the interface watcher drops it meanwhile
  Orb::Name const segment = in_.portGroupSegment->name();
  in_.parent->handlePortGroupSegment(segment);
}

void PortGroupSm::handleVmEntry(Lan::EthAddr const& mac) {
  GW_TRACE(8, "void GuestWatch::Vlan::PortGroupSm::handleVmEntry(Lan::EthAddr const&)");
  GW_ASSERT(initialized(), "initialized()");
  if (!in_.portGroup.value) return;
  VlanSm const& vlanSm = *in_.parent->inputs().parent.value;
  auto const request = VmwareVI::logMsgRequestFactory("LogMsgRequest");
  if (auto const vm = in_.portGroupSegment->vmEntry(mac)) {
    auto const& intf = *in_.parent->inputs().intfStatus.value;
    auto const& pg = *in_.portGroup.value;
    auto const vlanText = [](Orb::String8 const& text) { return text.empty() ? Orb::String8("native") : text; };
    std::string text;
    if (pg.trunk()) {
      text = vmAddedText(vm->vmName(), vlanText(pg.trunkAllowedVlans()), intf.hostName(), intf.datacenter());
    } else if (!pg.accessVlanId().empty() &&
               !vlanSm.sessAllowedVlans()->vlan(leadingVlanId(pg.accessVlanId().stringValue()))) {
      text = vmNotAllowedText(vm->vmName(), pg.accessVlanId(), vlanSm.inputs().viConfig->allowedVlans(),
                              intf.hostName(), intf.datacenter());
    } else {
      text = vmAddedText(vm->vmName(), vlanText(pg.accessVlanId()), intf.hostName(), intf.datacenter());
    }
    logEvent(request, "xxx", text, false);
  }
  handOver(vlanSm.inputs().soapThread, request);
}

}  // namespace GuestWatch::Vlan
