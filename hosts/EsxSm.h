#pragma once

#include "hosts/PnicSm.h"
#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/PortGroupCollectionSm.h"
#include "vxlan/VnicCollectionSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one ESX host of the inventory: one NIC machine per physical NIC, the machines over
// the host's standard port groups and VMkernel NICs, and the host's name and datacenter on the interfaces
// tied to it.
class EsxSm : public Orb::StateMachine<EsxSm> {
 public:
  using Ptr = Orb::Ptr<EsxSm>;
  using PnicSmMap = Orb::ChildMap<Orb::Name, PnicSm>;
  using PnicSmIterator = PnicSmMap::Iterator<EsxSm>;

  struct Inputs {
    Orb::Input<"esxHost", Orb::Ptr<VmwareVI::EsxHost const>> esxHost;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEsxHost : public Orb::Reactor<EsxSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onHostName() override {
      forward([](auto& sm) { sm.handleNameAndDCRef(); });
    }
    void onDcRef() override {
      forward([](auto& sm) { sm.handleNameAndDCRef(); });
    }
    void onPnic(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handlePnic(n); });
    }
    void onPnicorbImmediate() override {
      forward([](auto& sm) { sm.handlePnic(); });
    }

   protected:
    void orbReplay() override {
      onHostName();
      onPnicorbImmediate();
    }
  };

  explicit EsxSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbEsxHost_.is(in.esxHost, this); }
  // The NIC machines go first (each clears its interface), then the port groups, then the VMkernel NICs.
  ~EsxSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbEsxHost_, pnicSm_, portGroupCollectionSm_, vnicCollectionSm_); }
  Inputs inputs() const { return {esxHost(), guestWatchSm()}; }

  // The host the reactor is bound to; empty without one. esxHostIs rebinds (and replays).
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  void esxHostIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost) { orbEsxHost_.is(esxHost, this); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
  // The host's key; empty without a host.
  Orb::Name name() const;

  // NIC machines, one per NIC key: kept on the same host, NIC and session, refused on others
  // (Orb::NameInUseException). The handlers first drop a machine whose NIC was replaced.
  Orb::Ptr<PnicSm> pnicSm(Orb::Name const& name) const { return pnicSm_(name); }
  Orb::Ptr<PnicSm> pnicSmIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                            Orb::Ptr<VmwareVI::Pnic const> const& pnic, GuestWatchSessSm* guestWatchSm) {
    return pnicSm_.is(Orb::validPtr(pnic)->name(), PnicSm::Inputs{esxHost, pnic, guestWatchSm});
  }
  Orb::Ptr<PnicSm> pnicSmDel(Orb::Name const& name) { return pnicSm_.del(name); }
  Orb::Ptr<PnicSm> pnicSmDel(PnicSmIterator& it) { return pnicSm_.del(it.key()); }
  void pnicSmDelAll() { pnicSm_.delAll(Ptr(this)); }
  PnicSmIterator pnicSmIterator() { return pnicSm_.iterator(Ptr(this)); }
  std::size_t pnicSms() const { return pnicSm_.size(); }

  // Single children: kept on the same inputs, else replaced (the new one built first); Del switches off.
  Orb::Ptr<PortGroupCollectionSm> const& portGroupCollectionSm() const { return portGroupCollectionSm_.child(); }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmIs(PortGroupCollectionSm::Inputs const& in) {
    return portGroupCollectionSm_.is(in);
  }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmDel() { return portGroupCollectionSm_.del(); }
  Orb::Ptr<VnicCollectionSm> const& vnicCollectionSm() const { return vnicCollectionSm_.child(); }
  Orb::Ptr<VnicCollectionSm> vnicCollectionSmIs(VnicCollectionSm::Inputs const& in) { return vnicCollectionSm_.is(in); }
  Orb::Ptr<VnicCollectionSm> vnicCollectionSmDel() { return vnicCollectionSm_.del(); }

  // Starts no NIC machine: the host reactor's NIC callbacks bring them.
  void handleInitialized();
  void handleNameAndDCRef();
  void handlePnic(Orb::String8 const& key);
  // Whole-collection pass: enters every present NIC, removes none.
  void handlePnic();

 private:
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  GuestWatchSessSm* guestWatchSm_;
  PnicSmMap pnicSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
  Orb::ChildSlot<VnicCollectionSm> vnicCollectionSm_;
};

inline EsxSm::Ptr esxSmFactory(EsxSm::Inputs const& in) { return Orb::make<EsxSm>(in); }

}  // namespace GuestWatch
