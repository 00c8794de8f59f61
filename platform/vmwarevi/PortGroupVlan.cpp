#include "platform/vmwarevi/PortGroupVlan.h"

#include <string>

namespace VmwareVI::Data {

void portGroupVlanIs(PortGroup& pg, Orb::S32 vlan) {
  pg.vlanId = vlan;
  if (vlan == 4095) {
    pg.trunk = true;
    pg.trunkAllowedVlans = "1-4094";
    pg.sVlanId = 1;
    pg.eVlanId = 4094;
    return;
  }
  if (vlan != 0) pg.accessVlanId = std::to_string(vlan);
  pg.sVlanId = pg.eVlanId = vlan;
}

}  // namespace VmwareVI::Data
