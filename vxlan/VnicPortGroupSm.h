#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class VnicCollectionSm;

// The back pointer does not own the collection.
struct VnicPortGroupSmInputs {
  Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
  Orb::Input<"collectionSm", VnicCollectionSm*> collectionSm;
  bool operator==(VnicPortGroupSmInputs const&) const = default;
};

// Follows one vmknic's port group and address: writes the address as its host's entry of the port group's
// VTEP, or hands the vmknic to a resolver until the port group is settled. It takes back what it wrote when
// the vmknic leaves the VTEP or goes. Its collection owns it. Another vmknic replays the port group, then the
// address.
class VnicPortGroupSm
    : public Orb::StateMachine<VnicPortGroupSm, VnicPortGroupSmInputs,
                               Orb::Watch<&VnicPortGroupSmInputs::vnic, VmwareVI::Vnic::kPortGroupAttr,
                                          VmwareVI::Vnic::kIpAddrWithMaskAttr>> {
 public:
  using Ptr = Orb::Ptr<VnicPortGroupSm>;
  using StateMachine::StateMachine;
  ~VnicPortGroupSm() override { orbTearDown(); }

  // The vmknic's name; empty without one.
  Orb::Name name() const;
  // The VTEP this vmknic's address was last written to, and that address; null while it wrote none.
  VtepRole::Ptr const& vtep() const { return written_.vtep; }
  Lan::IpAddrWithMask const& writtenIp() const { return written_.ip; }

  void handlePortGroup();
  void handleIpAddrWithMask();
  // Writes the address through the port group (with a role), taking back a write to another VTEP.
  void vtepIpIs(PortGroup const& portGroup);
  // Takes back what it wrote: the host's entry goes when it still holds this address, unless another vmknic
  // of the host on the same VTEP wrote one, which is written again. Run by the collection when the vmknic
  // goes.
  void vtepIpDel();

 private:
  struct Written {
    VtepRole::Ptr vtep;
    Orb::Name host;
    Lan::IpAddrWithMask ip;
  };

  Written written_;
};

}  // namespace GuestWatch
