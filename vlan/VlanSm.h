#pragma once

#include <optional>

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/BrixUtils.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vlan/IntfStatusSm.h"
#include "vlan/RestoredVlans.h"
#include "vlan/VlanMembersTable.h"

namespace GuestWatch::Vlan {

// Automatic VLAN provisioning of one session: turns the port groups behind each switch interface into
// that interface's allowed-VLAN input and publishes the VLANs in use. Built inert; it starts itself once
// the inventory reports its first synchronisation, then follows autoVlan: on, one watcher per interface
// entry; off, no watcher and every output cleared, without a message to vCenter.
//
// A restart finds the inputs of the earlier run (RestoredVlans) in place and keeps them, within the
// session's range, beside what this run computes until the interface status is whole again: until the
// first host query after the inventory's synchronisation has tied the uplinks (initialNetworkHints). Then
// each interface carries what this run computes, and entries no watcher owns go. An interface entry that
// goes takes its VLANs at once.
class VlanSm : public Orb::StateMachine<VlanSm> {
 public:
  using Ptr = Orb::Ptr<VlanSm>;
  using IntfStatusSmMap = Orb::ChildMap<Orb::Name, IntfStatusSm>;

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

  // Every notification of initialSync starts the machine afresh, whatever its value.
  class OrbVi : public Orb::Reactor<VlanSm, VmwareVI::VI::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onInitialSync() override {
      forward([](auto& sm) { sm.handleInitialized(); });
    }
    void onInitialNetworkHints() override {
      forward([](auto& sm) { sm.handleInitialNetworkHints(); });
    }

   protected:
    void orbReplay() override {
      onInitialSync();
      onInitialNetworkHints();
    }
  };
  class OrbViConfig : public Orb::Reactor<VlanSm, VmwareVI::ViConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onAutoVlan() override {
      forward([](auto& sm) { sm.handleAutoVlan(); });
    }
    void onAllowedVlans() override {
      forward([](auto& sm) { sm.handleSessAllowedVlans(); });
    }

   protected:
    void orbReplay() override {
      onAllowedVlans();
      onAutoVlan();
    }
  };
  class OrbStatus : public Orb::Reactor<VlanSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onIntfStatus(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleIntfStatus(n); });
    }
    void onIntfStatusorbImmediate() override {
      forward([](auto& sm) { sm.handleIntfStatus(); });
    }

   protected:
    void orbReplay() override { onIntfStatusorbImmediate(); }
  };

  // Keeps the inputs and binds a reactor on each watched input that is present; runs no handler.
  explicit VlanSm(Inputs const& in);
  ~VlanSm() override;
  auto orbParts() { return std::tie(orbVi_, orbViConfig_, orbStatus_, intfStatusSm_); }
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
  // The session's allowed VLANs; empty until the machine starts.
  BrixUtils::VlanIdSet::Ptr const& sessAllowedVlans() const { return sessAllowedVlans_; }

  IntfStatusSm::Ptr intfStatusSm(Orb::Name const& name) const { return intfStatusSm_(name); }
  std::size_t intfStatusSms() const { return intfStatusSm_.size(); }

  void handleAutoVlan();
  void handleSessAllowedVlans();
  void handleIntfStatus(Orb::Name const& name);
  void handleIntfStatus();
  // The interface status is whole again: the earlier run's inputs are not kept any more.
  void handleInitialNetworkHints();
  // Republishes the VLANs in use: the table's ids in ascending order, joined by "," (with the earlier
  // run's while they are kept).
  void doUpdateVlans();
  // While the earlier run's inputs are kept: adds to `set` what that run gave the interface, within the
  // session's range. An interface whose entry went is forgotten (intfVlansRestoredDel).
  void doAddRestoredVlans(Lan::IntfId const& id, BrixUtils::VlanIdSet& set) const;
  void intfVlansRestoredDel(Lan::IntfId const& id) {
    if (restored_) restored_->intfDel(id);
  }

 private:
  // Not public, so that building the machine does not start it: the inventory's first synchronisation does.
  void handleInitialized();
  // Entries of interfaces that have no watcher now: the earlier run's are kept within the session's range
  // while they are kept, the others removed; then the VLANs in use, once.
  void doClearStaleOutputs();

  Orb::ReactorSlot<OrbVi> orbVi_;
  Orb::ReactorSlot<OrbViConfig> orbViConfig_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans_;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet_;
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<System::NetStatus const> netStatus_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  VlanMembersTable::Ptr vlanMembersTable_;
  IntfStatusSmMap intfStatusSm_;
  BrixUtils::VlanIdSet::Ptr sessAllowedVlans_;
  std::optional<RestoredVlans> restored_;
};

// A new machine with its notifications on; it stays inert until the inventory's first synchronisation.
inline VlanSm::Ptr vlanSmFactory(VlanSm::Inputs const& in) { return Orb::make<VlanSm>(in); }

}  // namespace GuestWatch::Vlan
