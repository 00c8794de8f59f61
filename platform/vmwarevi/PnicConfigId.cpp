/*
 * Derives the id by hashing the NIC's switch data as one joined text.
 */
#include "platform/vmwarevi/PnicConfigId.h"

#include <functional>

namespace VmwareVI::Data {

Orb::U32 pnicConfigId(Pnic const& p) {
  std::string const text =
      p.switchId + '\n' + p.dvsName + '\n' + p.uplinkName + '\n' + p.deviceName + '\n' + std::to_string(p.mtu);
  auto const id = static_cast<Orb::U32>(std::hash<std::string>()(text));
  // A hash of 0 becomes 1.
  return id == 0 ? 1 : id;
}

}  // namespace VmwareVI::Data
