#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class EsxSm;

// Follows one ESX host's VMkernel NICs, for the host's VTEP addresses. Its owner, the host's machine,
// holds the only reference.
class VnicCollectionSm : public Orb::StateMachine<VnicCollectionSm> {
 public:
  using Ptr = Orb::Ptr<VnicCollectionSm>;

  // The back pointer does not own the host's machine: that machine owns this one.
  struct Inputs {
    Orb::Ptr<VmwareVI::EsxHost const> esxHost;
    EsxSm* esxSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEsxHost : public Orb::Reactor<VnicCollectionSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit VnicCollectionSm(Inputs const& in) : esxSm_(in.esxSm) { orbEsxHost_.is(in.esxHost, this); }
  ~VnicCollectionSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbEsxHost_); }
  Inputs inputs() const { return {esxHost(), esxSm()}; }

  // The host the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  EsxSm* esxSm() const { return esxSm_; }

 private:
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  EsxSm* esxSm_;
};

}  // namespace GuestWatch
