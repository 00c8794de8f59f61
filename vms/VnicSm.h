#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one vNIC of a VM: places the vNIC's VM entries under the switch interfaces behind
// its host and switch, and follows the VM's vMotion.
class VnicSm : public Orb::StateMachine<VnicSm> {
 public:
  using Ptr = Orb::Ptr<VnicSm>;

  // The back pointer does not own the session: the session's destructor takes its children down.
  struct Inputs {
    Orb::Input<"vm", Orb::Ptr<VmwareVI::Vm const>> vm;
    Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    Orb::Input<"vi", Orb::Ptr<VmwareVI::VI const>> vi;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVm : public Orb::Reactor<VnicSm, VmwareVI::Vm::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVmName() override {
      forward([](auto& sm) { sm.handleVmName(); });
    }
    void onHostRef() override {
      forward([](auto& sm) { sm.handleConfigId(); });
    }
    void onFtStatus() override {
      forward([](auto& sm) { sm.handleFTStatus(); });
    }
    void onInVmotion() override {
      forward([](auto& sm) { sm.handleVmotion(); });
    }
    void onPowerState() override {
      forward([](auto& sm) { sm.handlePowerState(); });
    }

   protected:
    void orbReplay() override {
      onHostRef();
      onVmName();
      onPowerState();
      onInVmotion();
      onFtStatus();
    }
  };

  class OrbVnic : public Orb::Reactor<VnicSm, VmwareVI::Vnic::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onMacAddress() override {
      forward([](auto& sm) { sm.handleMacAddr(); });
    }
    void onConfigId() override {
      forward([](auto& sm) { sm.handleConfigId(); });
    }

   protected:
    void orbReplay() override {
      onMacAddress();
      onConfigId();
    }
  };

  explicit VnicSm(Inputs const& in);
  // The VM entries go first (doDestroy), then the reactors fall silent.
  ~VnicSm() override;
  auto orbParts() { return std::tie(orbVm_, orbVnic_); }
  Inputs inputs() const { return {vm(), vnic(), guestWatchSm(), vi()}; }

  // Watched inputs; another entity replays the handlers of that input, the same one does nothing.
  Orb::Ptr<VmwareVI::Vm const> vm() const { return orbVm_.notifier(); }
  void vmIs(Orb::Ptr<VmwareVI::Vm const> const& vm) { orbVm_.is(vm, this); }
  Orb::Ptr<VmwareVI::Vnic const> vnic() const { return orbVnic_.notifier(); }
  void vnicIs(Orb::Ptr<VmwareVI::Vnic const> const& vnic) { orbVnic_.is(vnic, this); }
  // The inventory is only held: watching it would make every inventory change visit every vNIC machine.
  Orb::Ptr<VmwareVI::VI const> const& vi() const { return vi_; }
  void viIs(Orb::Ptr<VmwareVI::VI const> const& vi) { vi_ = vi; }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
  // The machine's key in its VM machine's collection.
  Orb::Name name() const { return vnic() ? vnic()->name() : Orb::Name(); }

  // What placement and vMotion keep from one run to the next.
  Orb::String8 const& prevPgKey() const { return prevPgKey_; }
  void prevPgKeyIs(Orb::String8 const& v) { prevPgKey_ = v; }
  Orb::String8 const& prevMacAddress() const { return prevMacAddress_; }
  void prevMacAddressIs(Orb::String8 const& v) { prevMacAddress_ = v; }
  Orb::String8 const& vmotionPg() const { return vmotionPg_; }
  void vmotionPgIs(Orb::String8 const& v) { vmotionPg_ = v; }
  Orb::Ptr<VmwareVI::EsxHost const> const& prevHost() const { return prevHost_; }
  void prevHostIs(Orb::Ptr<VmwareVI::EsxHost const> const& v) { prevHost_ = v; }

  void handleInitialized();
  void handleVmName();
  void handleConfigId();
  void handlePowerState();
  void handleFTStatus();
  void handleMacAddr();
  void handleVmotion();

  // Placement (VmEntryPlacement.cpp): (re)writes the vNIC's entries under every qualifying interface;
  // removes every entry of a MAC text; removes the current MAC's entries when the machine goes.
  void doUpdateVmEntry();
  void doDeleteVmEntry(Orb::String8 const& strMacAddress);
  void doDestroy();
  // vMotion (VnicVmotion.cpp): removes the temporary port group of the last start and its segments.
  void doCleanupVmotion();

 private:
  void startVmotion();

  Orb::ReactorSlot<OrbVm> orbVm_;
  Orb::ReactorSlot<OrbVnic> orbVnic_;
  GuestWatchSessSm* guestWatchSm_;
  Orb::Ptr<VmwareVI::VI const> vi_;
  Orb::String8 prevPgKey_;
  Orb::String8 prevMacAddress_;
  Orb::String8 vmotionPg_;
  Orb::Ptr<VmwareVI::EsxHost const> prevHost_;
};

inline VnicSm::Ptr vnicSmFactory(VnicSm::Inputs const& in) { return Orb::make<VnicSm>(in); }

}  // namespace GuestWatch
