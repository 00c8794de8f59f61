#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vxlan/VnicPortGroupSm.h"
#include "vxlan/VtepIpResolverSm.h"

namespace GuestWatch {

class EsxSm;

// The back pointer does not own the host's machine: that machine owns this one.
struct VnicCollectionSmInputs {
  Orb::Ptr<VmwareVI::EsxHost const> esxHost;
  EsxSm* esxSm = nullptr;
  bool operator==(VnicCollectionSmInputs const&) const = default;
};

// Follows one ESX host's VMkernel NICs, for the host's VTEP addresses: one machine per vmknic, and a
// resolver for each vmknic whose port group is not settled yet. Its owner, the host's machine, holds the
// only reference. Another host replays the whole-collection pass.
class VnicCollectionSm
    : public Orb::StateMachine<VnicCollectionSm, VnicCollectionSmInputs,
                               Orb::Watch<&VnicCollectionSmInputs::esxHost, VmwareVI::EsxHost::kVnicAttr>> {
 public:
  using Ptr = Orb::Ptr<VnicCollectionSm>;
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, VnicPortGroupSm>;
  using VtepIpResolverSmMap = Orb::ChildMap<Orb::Name, VtepIpResolverSm>;

  using StateMachine::StateMachine;
  // Every vmknic first takes back what it wrote, then the machines go.
  ~VnicCollectionSm() override;
  auto orbParts() { return std::tie(portGroupSm_, vtepIpResolverSm_); }

  // The session's status, through the host's machine.
  Orb::Ptr<GuestWatch::Status> status() const;
  // The session's index of resolvers waiting on `status`.
  Orb::Ptr<PortGroupWaiters> portGroupWaiters(Orb::Ptr<GuestWatch::Status const> const& status) const;

  // Keyed by vmknic name. Another vmknic object under a kept name replaces the machine (the old one goes
  // first); Del of a vmknic's machine takes back what it wrote.
  Orb::Ptr<VnicPortGroupSm> portGroupSm(Orb::Name const& name) const { return portGroupSm_(name); }
  Orb::Ptr<VnicPortGroupSm> portGroupSmIs(VnicPortGroupSm::Inputs const& in);
  Orb::Ptr<VnicPortGroupSm> portGroupSmDel(Orb::Name const& name);
  std::size_t portGroupSms() const { return portGroupSm_.size(); }
  Orb::Ptr<VtepIpResolverSm> vtepIpResolverSm(Orb::Name const& name) const { return vtepIpResolverSm_(name); }
  Orb::Ptr<VtepIpResolverSm> vtepIpResolverSmIs(VtepIpResolverSm::Inputs const& in);
  // Switches the removed resolver off and hands it back, so that one removing itself lives on.
  Orb::Ptr<VtepIpResolverSm> vtepIpResolverSmDel(Orb::Name const& name);
  std::size_t vtepIpResolverSms() const { return vtepIpResolverSm_.size(); }
  // Another vmknic of the host whose address went to `vtep`; null when none.
  Orb::Ptr<VnicPortGroupSm> otherOnVtep(VnicPortGroupSm const& self, VtepRole::Ptr const& vtep) const;

  void handleVnic(Orb::String8 const& name);
  // Whole-collection pass: enters every present vmknic, removes none.
  void handleVnic();

 private:
  PortGroupSmMap portGroupSm_;
  VtepIpResolverSmMap vtepIpResolverSm_;
};

}  // namespace GuestWatch
