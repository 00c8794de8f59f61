#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vxlan/VnicPortGroupSm.h"
#include "vxlan/VtepIpResolverSm.h"

namespace GuestWatch {

class EsxSm;

// Follows one ESX host's VMkernel NICs, for the host's VTEP addresses: one machine per vmknic, and a
// resolver for each vmknic whose port group is not settled yet. Its owner, the host's machine, holds the
// only reference.
class VnicCollectionSm : public Orb::StateMachine<VnicCollectionSm> {
 public:
  using Ptr = Orb::Ptr<VnicCollectionSm>;
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, VnicPortGroupSm>;
  using VtepIpResolverSmMap = Orb::ChildMap<Orb::Name, VtepIpResolverSm>;

  // The back pointer does not own the host's machine: that machine owns this one.
  struct Inputs {
    Orb::Ptr<VmwareVI::EsxHost const> esxHost;
    EsxSm* esxSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEsxHost : public Orb::Reactor<VnicCollectionSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVnic(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleVnic(n); });
    }
    void onVnicorbImmediate() override {
      forward([](auto& sm) { sm.handleVnic(); });
    }

   protected:
    void orbReplay() override { onVnicorbImmediate(); }
  };

  explicit VnicCollectionSm(Inputs const& in) : esxSm_(in.esxSm) { orbEsxHost_.is(in.esxHost, this); }
  // Every vmknic first takes back what it wrote, then the machines go.
  ~VnicCollectionSm() override;
  auto orbParts() { return std::tie(orbEsxHost_, portGroupSm_, vtepIpResolverSm_); }
  Inputs inputs() const { return {esxHost(), esxSm()}; }

  // The host the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  EsxSm* esxSm() const { return esxSm_; }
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
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  EsxSm* esxSm_;
  PortGroupSmMap portGroupSm_;
  VtepIpResolverSmMap vtepIpResolverSm_;
};

}  // namespace GuestWatch
