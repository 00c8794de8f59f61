#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one physical NIC of an ESX host: ties the switch interface its neighbour names to
// the host and uplink, by the neighbour match (the neighbour is this switch) or the map match (the host
// query associated this NIC with the interface).
class PnicSm : public Orb::StateMachine<PnicSm> {
 public:
  using Ptr = Orb::Ptr<PnicSm>;

  // The back pointer does not own the session: the session's destructor takes its children down.
  struct Inputs {
    Orb::Input<"esxHost", Orb::Ptr<VmwareVI::EsxHost const>> esxHost;
    Orb::Input<"pnic", Orb::Ptr<VmwareVI::Pnic const>> pnic;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEsxHost : public Orb::Reactor<PnicSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onHostName() override {
      forward([](auto& sm) {
        sm.handleConfigId();
        sm.handleHostName();
      });
    }
    void onServiceTag() override {
      forward([](auto& sm) { sm.handleConfigId(); });
    }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleConfigId(); });
      forward([](auto& sm) { sm.handleHostName(); });
    }
  };

  class OrbPnic : public Orb::Reactor<PnicSm, VmwareVI::Pnic::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onMacAddress() override {
      forward([](auto& sm) { sm.handleMacAddr(); });
    }
    void onPeerIntf() override {
      forward([](auto& sm) { sm.handlePeerIntf(); });
    }
    void onPeerDevId() override {
      forward([](auto& sm) { sm.handlePeerDevId(); });
    }
    void onConfigId() override {
      forward([](auto& sm) { sm.handleConfigId(); });
    }

   protected:
    void orbReplay() override {
      onMacAddress();
      onConfigId();
      onPeerDevId();
      onPeerIntf();
    }
  };

  explicit PnicSm(Inputs const& in);
  ~PnicSm() override;
  auto orbParts() { return std::tie(orbEsxHost_, orbPnic_); }
  Inputs inputs() const { return {esxHost(), pnic(), guestWatchSm()}; }

  // The host and NIC the reactors are bound to; empty without one. The Is forms rebind (and rematch).
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  void esxHostIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost) { orbEsxHost_.is(esxHost, this); }
  Orb::Ptr<VmwareVI::Pnic const> pnic() const { return orbPnic_.notifier(); }
  void pnicIs(Orb::Ptr<VmwareVI::Pnic const> const& pnic) { orbPnic_.is(pnic, this); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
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
  void handleMacAddr();
  // The map match.
  void handleConfigId();
  void handleHostName();
  void handlePeerDevId();
  // The neighbour match.
  void handlePeerIntf();
  // The interface still tied to this uplink forgets it; run first by the destructor.
  void doDestroy();

 private:
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  Orb::ReactorSlot<OrbPnic> orbPnic_;
  GuestWatchSessSm* guestWatchSm_;
  Orb::String8 oldMacAddress_;
  Orb::String8 oldPortKey_;
  Orb::String8 oldSwitchId_;
  Orb::String8 oldHostName_;
};

inline PnicSm::Ptr pnicSmFactory(PnicSm::Inputs const& in) { return Orb::make<PnicSm>(in); }

}  // namespace GuestWatch
