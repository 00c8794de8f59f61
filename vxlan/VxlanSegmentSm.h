#pragma once

#include <set>
#include <unordered_map>

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "vxlan/LogicalSwitchSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The model may be empty (no reactor then). The back pointer does not own the session: the session's
// destructor takes its children down.
struct VxlanSegmentSmInputs {
  Orb::Ptr<VmwareVI::VS const> vs;
  GuestWatchSessSm* guestWatchSm = nullptr;
  bool operator==(VxlanSegmentSmInputs const&) const = default;
};

// Follows the vShield model while the published status carries one: one logical switch per segment. Another
// model replays the whole-collection pass. One watcher of the session's VTEPs and port groups serves all
// logical switches.
class VxlanSegmentSm
    : public Orb::StateMachine<VxlanSegmentSm, VxlanSegmentSmInputs,
                               Orb::Watch<&VxlanSegmentSmInputs::vs, VmwareVI::VS::kVxlanSegmentAttr>> {
 public:
  using Ptr = Orb::Ptr<VxlanSegmentSm>;
  using LogicalSwitchSmMap = Orb::ChildMap<Orb::Name, LogicalSwitchSm>;

  // Watches the session's status too.
  explicit VxlanSegmentSm(Inputs const& in);
  ~VxlanSegmentSm() override;
  auto orbParts() { return std::tie(status_, logicalSwitchSm_); }

  // Segments already in the model when the machine is built come with the reactor's first replay.
  void handleVxlanSegment(Orb::Name const& name);
  void handleVxlanSegment();
  // A VTEP gone: the roles bound to it wait for the one made again under its switch reference.
  void handleVtep(Orb::Name const& key);
  // A status port group that holds none of the roles made for it (made again under its key, or given back
  // by one of several segments that list it): the logical switches that bound it bind it again.
  void handlePortGroup(Orb::Name const& name);
  // The logical switch of `segment` holds (or no longer holds) a role for the port group `portGroup`.
  void roleHeldIs(Orb::Name const& portGroup, Orb::Name const& segment, bool held);

  // Keyed by segment name. Another segment object under a name in use replaces the machine.
  Orb::Ptr<LogicalSwitchSm> logicalSwitchSm(Orb::Name const& name) const { return logicalSwitchSm_(name); }
  Orb::Ptr<LogicalSwitchSm> logicalSwitchSmIs(Orb::Ptr<VmwareVI::VxlanSegment const> const& segment,
                                              GuestWatchSessSm* guestWatchSm);
  Orb::Ptr<LogicalSwitchSm> logicalSwitchSmDel(Orb::Name const& name) { return logicalSwitchSm_.del(name); }

 private:
  Orb::ReactorSlot<GuestWatch::Status::Forward<VxlanSegmentSm>> status_;
  LogicalSwitchSmMap logicalSwitchSm_;
  // Port group -> the segments whose logical switches hold a role for it, so that a port group's change
  // visits those alone.
  std::unordered_map<Orb::Name, std::set<Orb::Name>> roleHolders_;
};

}  // namespace GuestWatch
