#pragma once

#include "hosts/PnicSm.h"
#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/PortGroupCollectionSm.h"
#include "vxlan/VnicCollectionSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The back pointer does not own the session: the session's destructor takes its children down.
struct EsxSmInputs {
  Orb::Input<"esxHost", Orb::Ptr<VmwareVI::EsxHost const>> esxHost;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  bool operator==(EsxSmInputs const&) const = default;
};

// The state machine of one ESX host of the inventory: one NIC machine per physical NIC, the machines over
// the host's standard port groups and VMkernel NICs, and the host's name and datacenter on the interfaces
// tied to it. Another host replays its name and its NICs.
class EsxSm : public Orb::StateMachine<
                  EsxSm, EsxSmInputs,
                  Orb::Watch<&EsxSmInputs::esxHost, VmwareVI::EsxHost::kHostNameAttr, VmwareVI::EsxHost::kPnicAttr>> {
 public:
  using Ptr = Orb::Ptr<EsxSm>;
  using PnicSmMap = Orb::ChildMap<Orb::Name, PnicSm>;
  using PnicSmIterator = PnicSmMap::Iterator<EsxSm>;

  using StateMachine::StateMachine;
  // The NIC machines go first (each clears its interface), then the port groups, then the VMkernel NICs.
  ~EsxSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(pnicSm_, portGroupCollectionSm_, vnicCollectionSm_); }

  // The host's key; empty without a host.
  Orb::Name name() const;
  // The session, for the machines of the host's VMkernel NICs.
  GuestWatchSessSm* guestWatchSm() const { return in_.guestWatchSm; }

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
  // The host's name and datacenter on the interfaces tied to it.
  void handleHostName();
  void handleDcRef() { handleHostName(); }
  void handlePnic(Orb::String8 const& key);
  // Whole-collection pass: enters every present NIC, removes none.
  void handlePnic();

 private:
  PnicSmMap pnicSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
  Orb::ChildSlot<VnicCollectionSm> vnicCollectionSm_;
};

inline EsxSm::Ptr esxSmFactory(EsxSm::Inputs const& in) { return Orb::make<EsxSm>(in); }

}  // namespace GuestWatch
