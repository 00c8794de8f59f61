#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The back pointer does not own the session: the session's destructor takes its children down. The
// inventory is only held: watching it would make every inventory change visit every vNIC machine.
struct VnicSmInputs {
  Orb::Input<"vm", Orb::Ptr<VmwareVI::Vm const>> vm;
  Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  Orb::Input<"vi", Orb::Ptr<VmwareVI::VI const>> vi;
  bool operator==(VnicSmInputs const&) const = default;
};

// The state machine of one vNIC of a VM: places the vNIC's VM entries under the switch interfaces behind
// its host and switch, and follows the VM's vMotion. Another VM or vNIC replays the handlers of that input.
class VnicSm : public Orb::StateMachine<
                   VnicSm, VnicSmInputs,
                   Orb::Watch<&VnicSmInputs::vm, VmwareVI::Vm::kHostRefAttr, VmwareVI::Vm::kVmNameAttr,
                              VmwareVI::Vm::kPowerStateAttr, VmwareVI::Vm::kInVmotionAttr, VmwareVI::Vm::kFtStatusAttr>,
                   Orb::Watch<&VnicSmInputs::vnic, VmwareVI::Vnic::kMacAddressAttr, VmwareVI::Vnic::kConfigIdAttr>> {
 public:
  using Ptr = Orb::Ptr<VnicSm>;
  using StateMachine::StateMachine;
  // The VM entries go first (doDestroy), then the reactors fall silent.
  ~VnicSm() override;

  // The machine's key in its VM machine's collection.
  Orb::Name name() const { return in_.vnic.value ? in_.vnic->name() : Orb::Name(); }

  // What placement and vMotion keep from one run to the next.
  Orb::String8 const& prevPgKey() const { return prevPgKey_; }
  Orb::String8 const& prevMacAddress() const { return prevMacAddress_; }
  Orb::String8 const& vmotionPg() const { return vmotionPg_; }
  void vmotionPgIs(Orb::String8 const& v) { vmotionPg_ = v; }
  Orb::Ptr<VmwareVI::EsxHost const> const& prevHost() const { return prevHost_; }

  void handleInitialized();
  void handleVmName();
  // The VM's host and the vNIC's configuration place the entries again.
  void handleHostRef() { handleConfigId(); }
  void handleConfigId();
  void handlePowerState();
  void handleFtStatus();
  void handleMacAddress();
  void handleInVmotion();

  // Placement (VmEntryPlacement.cpp): (re)writes the vNIC's entries under every qualifying interface;
  // removes every entry of a MAC text; removes the current MAC's entries when the machine goes.
  void doUpdateVmEntry();
  void doDeleteVmEntry(Orb::String8 const& strMacAddress);
  void doDestroy();
  // vMotion (VnicVmotion.cpp): removes the temporary port group of the last start and its segments.
  void doCleanupVmotion();

 private:
  void startVmotion();

  Orb::String8 prevPgKey_;
  Orb::String8 prevMacAddress_;
  Orb::String8 vmotionPg_;
  Orb::Ptr<VmwareVI::EsxHost const> prevHost_;
};

inline VnicSm::Ptr vnicSmFactory(VnicSm::Inputs const& in) { return Orb::make<VnicSm>(in); }

}  // namespace GuestWatch
