#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class VnicCollectionSm;

// Follows one vmknic's port group and address: writes the address as its host's entry of the port group's
// VTEP, or hands the vmknic to a resolver until the port group is settled. It takes back what it wrote when
// the vmknic leaves the VTEP or goes. Its collection owns it; the back pointer does not own the collection.
class VnicPortGroupSm : public Orb::StateMachine<VnicPortGroupSm> {
 public:
  using Ptr = Orb::Ptr<VnicPortGroupSm>;

  struct Inputs {
    Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
    Orb::Input<"collectionSm", VnicCollectionSm*> collectionSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVnic : public Orb::Reactor<VnicPortGroupSm, VmwareVI::Vnic::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onPortGroup() override {
      forward([](auto& sm) { sm.handlePortGroup(); });
    }
    void onIpAddrWithMask() override {
      forward([](auto& sm) { sm.handleIpAddr(); });
    }

   protected:
    void orbReplay() override {
      onPortGroup();
      onIpAddrWithMask();
    }
  };

  explicit VnicPortGroupSm(Inputs const& in) : collectionSm_(in.collectionSm) { orbVnic_.is(in.vnic.value, this); }
  ~VnicPortGroupSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbVnic_); }
  Inputs inputs() const { return {vnic(), collectionSm_}; }

  Orb::Ptr<VmwareVI::Vnic const> vnic() const { return orbVnic_.notifier(); }
  VnicCollectionSm* collectionSm() const { return collectionSm_; }
  // The vmknic's name; empty without one.
  Orb::Name name() const;
  // The VTEP this vmknic's address was last written to, and that address; null while it wrote none.
  VtepRole::Ptr const& vtep() const { return written_.vtep; }
  Lan::IpAddrWithMask const& writtenIp() const { return written_.ip; }

  void handlePortGroup();
  void handleIpAddr();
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

  Orb::ReactorSlot<OrbVnic> orbVnic_;
  VnicCollectionSm* collectionSm_;
  Written written_;
};

}  // namespace GuestWatch
