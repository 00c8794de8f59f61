#include "platform/vmwarevi/soap/Neighbours.h"

#include "platform/switch/Lan.h"

namespace VmwareVI::Soap {

namespace {

std::string parameter(LldpInfo const& lldp, std::string_view key) {
  for (auto const& p : lldp.parameter)
    if (p.key == key) return p.value;
  return {};
}

// A chassis id that is a MAC address, in the one text form; any other id as it is.
std::string chassisText(std::string const& id) {
  auto const mac = Lan::EthAddr::parse(id);
  return mac ? mac->stringValue().stringValue() : id;
}

}  // namespace

Data::HostHints hostHints(std::string const& hostKey, std::vector<PhysicalNicHint> const& hints) {
  Data::HostHints out{hostKey, {}};
  out.pnics.reserve(hints.size());
  for (auto const& h : hints) {
    Data::PnicHint& nic = out.pnics.emplace_back();
    nic.pnicKey = h.device;
    if (h.lldp && !h.lldp->chassisId.empty()) {
      nic.lldp = {chassisText(h.lldp->chassisId), h.lldp->portId, h.lldp->systemName,
                  parameter(*h.lldp, "Management Address")};
    } else if (h.cdp && !h.cdp->devId.empty()) {
      nic.cdp = {h.cdp->devId, h.cdp->portId, h.cdp->systemName, h.cdp->mgmtAddr};
    }
  }
  return out;
}

}  // namespace VmwareVI::Soap
