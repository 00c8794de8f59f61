#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/WebServiceThread.h"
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
namespace GuestWatch::Vlan {

// Automatic VLAN provisioning of one session: turns the port groups behind each switch interface into
// that interface's allowed-VLAN input and publishes the VLANs in use. Built inert; it starts itself once
// the inventory reports its first synchronisation.
class VlanSm : public Orb::StateMachine<VlanSm> {
 public:
  using Ptr = Orb::Ptr<VlanSm>;

  struct Inputs {
    Orb::Ptr<VmwareVI::VI const> vi;
    Orb::Ptr<VmwareVI::ViConfig const> viConfig;
    Orb::Ptr<GuestWatch::Status const> status;
    Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans;
    Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet;
    Orb::Ptr<Bridging::Config const> bridgingConfig;
    Orb::Ptr<System::NetStatus const> netStatus;
    Orb::Ptr<VmwareVI::SoapThread> soapThread;
    VlanMembersTable::Ptr vlanMembersTable;
    bool operator==(Inputs const&) const = default;
  };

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
  explicit VlanSm(Inputs const& in);
  ~VlanSm() override;
  auto orbParts() { return std::tie(orbVi_, orbViConfig_, orbStatus_); }
  Inputs inputs() const {
    return {vi(),       viConfig(),  status(),         dynAllowedVlans_, vlanIdSet_, bridgingConfig_,
            netStatus_, soapThread_, vlanMembersTable_};
  }

  // Watched inputs read back as the entity their reactor is bound to, empty without one.
  Orb::Ptr<VmwareVI::VI const> vi() const { return orbVi_.notifier(); }
  Orb::Ptr<VmwareVI::ViConfig const> viConfig() const { return orbViConfig_.notifier(); }
  Orb::Ptr<GuestWatch::Status const> status() const {
    return Orb::ptrCast<GuestWatch::Status const>(orbStatus_.notifier());
  }

  Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans() const { return dynAllowedVlans_; }
  Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet() const { return vlanIdSet_; }
  Orb::Ptr<Bridging::Config const> const& bridgingConfig() const { return bridgingConfig_; }
  Orb::Ptr<System::NetStatus const> const& netStatus() const { return netStatus_; }
  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }
  VlanMembersTable::Ptr const& vlanMembersTable() const { return vlanMembersTable_; }

 private:
  Orb::ReactorSlot<OrbVi> orbVi_;
  Orb::ReactorSlot<OrbViConfig> orbViConfig_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans_;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet_;
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<System::NetStatus const> netStatus_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  VlanMembersTable::Ptr vlanMembersTable_;
};

// A new machine with its notifications on; it stays inert until the inventory's first synchronisation.
inline VlanSm::Ptr vlanSmFactory(VlanSm::Inputs const& in) { return Orb::make<VlanSm>(in); }

}  // namespace GuestWatch::Vlan
