#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vxlan/VtepRegistrationSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The status entry of that name, created when absent; an entry without a role gets a standard one named
// after it. An existing entry keeps its role and fields.
Orb::Ptr<GuestWatch::PortGroup> makePg(Orb::Ptr<GuestWatch::Status> status, Orb::Name name);

// The back pointer does not own the session: the session's destructor takes its children down.
struct PortGroupSmInputs {
  Orb::Input<"viPortGroup", Orb::Ptr<VmwareVI::PortGroup const>> viPortGroup;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  bool operator==(PortGroupSmInputs const&) const = default;
};

// Mirrors one vCenter port group into the status entry of its name, which port groups of that name in other
// collections share, and owns the entry's VTEP registration until that ends itself. Another port group
// replays the VLANs, the mode, the name and the switch reference, in that order.
class PortGroupSm
    : public Orb::StateMachine<PortGroupSm, PortGroupSmInputs,
                               Orb::Watch<&PortGroupSmInputs::viPortGroup, VmwareVI::PortGroup::kAccessVlanIdAttr,
                                          VmwareVI::PortGroup::kTrunkAttr, VmwareVI::PortGroup::kPgNameAttr,
                                          VmwareVI::PortGroup::kSwitchRefAttr>> {
 public:
  using Ptr = Orb::Ptr<PortGroupSm>;
  using StateMachine::StateMachine;
  // The status entry goes first (doDestroy), then the registration machine.
  ~PortGroupSm() override;
  auto orbParts() { return std::tie(vtepSm_); }

  // The machine's key in its collection.
  Orb::Name name() const { return in_.viPortGroup->name(); }
  // The status entry written; none before start-up and after doDestroy.
  Orb::Ptr<GuestWatch::PortGroup> const& portGroup() const { return portGroup_; }
  void portGroupIs(Orb::Ptr<GuestWatch::PortGroup> const& pg) { portGroup_ = pg; }

  // The registration machine: kept on the same entry and status, else replaced; none once it has ended
  // itself, also during its own start-up. Del switches the removed machine off.
  Orb::Ptr<VtepRegistrationSm> const& vtepSm() const { return vtepSm_.child(); }
  Orb::Ptr<VtepRegistrationSm> vtepSmIs(Orb::Ptr<GuestWatch::PortGroup> const& portGroup,
                                        Orb::Ptr<GuestWatch::Status> const& status) {
    return vtepSm_.is(VtepRegistrationSm::Inputs{portGroup, status, this});
  }
  Orb::Ptr<VtepRegistrationSm> vtepSmDel() { return vtepSm_.del(); }

  void handleInitialized();
  void handlePgName();
  void handleAccessVlanId() { handleVlan(); }
  void handleTrunkAllowedVlans() { handleVlan(); }
  void handleVlan();
  // The mode alone.
  void handleTrunk();
  void handleSwitchRef();
  // Lets the status entry go; the entry itself (with its VTEP) goes with its last mirror. Again: nothing.
  void doDestroy();

 private:
  Orb::ChildSlot<VtepRegistrationSm> vtepSm_;
  Orb::Ptr<GuestWatch::PortGroup> portGroup_;
};

inline PortGroupSm::Ptr portGroupSmFactory(PortGroupSm::Inputs const& in) { return Orb::make<PortGroupSm>(in); }

}  // namespace GuestWatch
