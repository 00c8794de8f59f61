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

struct VlanSmInputs {
  Orb::Ptr<VmwareVI::VI const> vi;
  Orb::Ptr<VmwareVI::ViConfig const> viConfig;
  Orb::Ptr<GuestWatch::Status const> status;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet;
  Orb::Ptr<Bridging::Config const> bridgingConfig;
  Orb::Ptr<System::NetStatus const> netStatus;
  Orb::Ptr<VmwareVI::SoapThread> soapThread;
  VlanMembersTable::Ptr vlanMembersTable;
  bool operator==(VlanSmInputs const&) const = default;
};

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
// Every notification of the inventory's initialSync starts the machine afresh, whatever its value.
class VlanSm
    : public Orb::StateMachine<
          VlanSm, VlanSmInputs,
          Orb::Watch<&VlanSmInputs::vi, VmwareVI::VI::kInitialSyncAttr, VmwareVI::VI::kInitialNetworkHintsAttr>,
          Orb::Watch<&VlanSmInputs::viConfig, VmwareVI::ViConfig::kAllowedVlansAttr, VmwareVI::ViConfig::kAutoVlanAttr>,
          Orb::Watch<&VlanSmInputs::status, GuestWatch::Status::kIntfStatusAttr>> {
 public:
  using Ptr = Orb::Ptr<VlanSm>;
  using IntfStatusSmMap = Orb::ChildMap<Orb::Name, IntfStatusSm>;

  // Binds a reactor on each watched input that is present; runs no handler.
  explicit VlanSm(Inputs const& in);
  ~VlanSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(intfStatusSm_); }

  // The session's allowed VLANs; empty until the machine starts.
  BrixUtils::VlanIdSet::Ptr const& sessAllowedVlans() const { return sessAllowedVlans_; }

  IntfStatusSm::Ptr intfStatusSm(Orb::Name const& name) const { return intfStatusSm_(name); }
  std::size_t intfStatusSms() const { return intfStatusSm_.size(); }

  // Starts the machine afresh.
  void handleInitialSync();
  void handleAutoVlan();
  // The session's allowed VLANs.
  void handleAllowedVlans();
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
  // Entries of interfaces that have no watcher now: the earlier run's are kept within the session's range
  // while they are kept, the others removed; then the VLANs in use, once.
  void doClearStaleOutputs();

  IntfStatusSmMap intfStatusSm_;
  BrixUtils::VlanIdSet::Ptr sessAllowedVlans_;
  std::optional<RestoredVlans> restored_;
};

// A new machine with its notifications on; it stays inert until the inventory's first synchronisation.
inline VlanSm::Ptr vlanSmFactory(VlanSm::Inputs const& in) { return Orb::make<VlanSm>(in); }

}  // namespace GuestWatch::Vlan
