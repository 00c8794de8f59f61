#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/orb/Reactor.h"
#include "platform/status/Status.h"
#include "vlan/VlanMembersTable.h"

namespace Bridging {
class Config;
namespace Input {
class AllowedVlans;
class VlanIdSet;
}  // namespace Input
}  // namespace Bridging
namespace System {
class NetStatus;
}
namespace VmwareVI {
class SoapThread;
}

namespace GuestWatch::Vlan {

// Automatic VLAN provisioning of one session: turns the port groups behind each switch interface into
// that interface's allowed-VLAN input and publishes the VLANs in use. Built inert; it starts itself once
// the inventory reports its first synchronisation.
class VlanSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VlanSm>;

  class OrbVi : public Orb::Reactor<VlanSm, VmwareVI::VI::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };
  class OrbViConfig : public Orb::Reactor<VlanSm, VmwareVI::ViConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };
  class OrbStatus : public Orb::Reactor<VlanSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // Keeps the inputs and binds a reactor on each watched input that is present; runs no handler.
  VlanSm(Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
         Orb::Ptr<GuestWatch::Status const> const& status,
         Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
         Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
         Orb::Ptr<System::NetStatus const> const& netStatus, Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
         VlanMembersTable::Ptr const& vlanMembersTable);
  ~VlanSm() override;

  // Watched inputs read back as the entity their reactor is bound to, empty without one.
  Orb::Ptr<VmwareVI::VI const> vi() const { return orbVi_.notifier(); }
  Orb::Ptr<VmwareVI::ViConfig const> viConfig() const { return orbViConfig_.notifier(); }
  Orb::Ptr<GuestWatch::Status const> status() const {
    return Orb::ptrCast<GuestWatch::Status const>(orbStatus_.notifier());
  }
  Orb::Ptr<OrbVi> newVi(Orb::Ptr<VmwareVI::VI const> const& vi);
  Orb::Ptr<OrbViConfig> newViConfig(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig);
  Orb::Ptr<OrbStatus> newStatus(Orb::Ptr<GuestWatch::Status const> const& status);

  Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans() const { return dynAllowedVlans_; }
  Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet() const { return vlanIdSet_; }
  Orb::Ptr<Bridging::Config const> const& bridgingConfig() const { return bridgingConfig_; }
  Orb::Ptr<System::NetStatus const> const& netStatus() const { return netStatus_; }
  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }
  VlanMembersTable::Ptr const& vlanMembersTable() const { return vlanMembersTable_; }

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  template <class F>
  void forEachReactor(F&& f);

  Orb::ReactorSlot<OrbVi> orbVi_;
  Orb::ReactorSlot<OrbViConfig> orbViConfig_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans_;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet_;
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<System::NetStatus const> netStatus_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  VlanMembersTable::Ptr vlanMembersTable_;
  bool initialized_ = false;
};

// A new machine with its notifications on; it stays inert until the inventory's first synchronisation.
VlanSm::Ptr vlanSmFactory(Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
                          Orb::Ptr<GuestWatch::Status const> const& status,
                          Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
                          Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet,
                          Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                          Orb::Ptr<System::NetStatus const> const& netStatus,
                          Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                          VlanMembersTable::Ptr const& vlanMembersTable);

}  // namespace GuestWatch::Vlan
