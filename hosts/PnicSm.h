#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The back pointer does not own the session: the session's destructor takes its children down.
struct PnicSmInputs {
  Orb::Input<"esxHost", Orb::Ptr<VmwareVI::EsxHost const>> esxHost;
  Orb::Input<"pnic", Orb::Ptr<VmwareVI::Pnic const>> pnic;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  bool operator==(PnicSmInputs const&) const = default;
};

// The state machine of one physical NIC of an ESX host: ties the switch interface its neighbour names to
// the host and uplink, by the neighbour match (the neighbour is this switch) or the map match (the host
// query associated this NIC with the interface). Another host or NIC rematches.
class PnicSm : public Orb::StateMachine<
                   PnicSm, PnicSmInputs, Orb::Watch<&PnicSmInputs::esxHost, VmwareVI::EsxHost::kHostNameAttr>,
                   Orb::Watch<&PnicSmInputs::pnic, VmwareVI::Pnic::kMacAddressAttr, VmwareVI::Pnic::kConfigIdAttr,
                              VmwareVI::Pnic::kPeerDevIdAttr, VmwareVI::Pnic::kPeerIntfAttr>> {
 public:
  using Ptr = Orb::Ptr<PnicSm>;

  using StateMachine::StateMachine;
  // The interface is cleared while both reactors still hold the host and the NIC.
  ~PnicSm() override {
    doDestroy();
    orbTearDown();
  }
  // The NIC's key; empty without a NIC.
  Orb::Name name() const;

  // Nothing reads these; only oldHostName is ever written (the host's name as last seen).
  Orb::String8 const& oldMacAddress() const { return oldMacAddress_; }
  void oldMacAddressIs(Orb::String8 const& v) { oldMacAddress_ = v; }
  Orb::String8 const& oldPortKey() const { return oldPortKey_; }
  void oldPortKeyIs(Orb::String8 const& v) { oldPortKey_ = v; }
  Orb::String8 const& oldSwitchId() const { return oldSwitchId_; }
  void oldSwitchIdIs(Orb::String8 const& v) { oldSwitchId_ = v; }
  Orb::String8 const& oldHostName() const { return oldHostName_; }
  void oldHostNameIs(Orb::String8 const& v) { oldHostName_ = v; }

  void handleInitialized();
  void handleMacAddress();
  // The map match.
  void handleConfigId();
  // The host's name: the map match again, then the name as last seen.
  void handleHostName() {
    handleConfigId();
    doKeepHostName();
  }
  void handleServiceTag() { handleConfigId(); }
  void handlePeerDevId();
  // The neighbour match.
  void handlePeerIntf();
  // The interface still tied to this uplink forgets it; run first by the destructor.
  void doDestroy();

 private:
  void doKeepHostName();

  Orb::String8 oldMacAddress_;
  Orb::String8 oldPortKey_;
  Orb::String8 oldSwitchId_;
  Orb::String8 oldHostName_;
};

inline PnicSm::Ptr pnicSmFactory(PnicSm::Inputs const& in) { return Orb::make<PnicSm>(in); }

}  // namespace GuestWatch
