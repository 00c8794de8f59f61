#pragma once

#include <set>
#include <unordered_map>

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "vxlan/LogicalSwitchSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows the vShield model while the published status carries one: one logical switch per segment.
class VxlanSegmentSm : public Orb::StateMachine<VxlanSegmentSm> {
 public:
  using Ptr = Orb::Ptr<VxlanSegmentSm>;
  using LogicalSwitchSmMap = Orb::ChildMap<Orb::Name, LogicalSwitchSm>;

  // The model may be empty (no reactor then). The back pointer does not own the session: the session's
  // destructor takes its children down.
  struct Inputs {
    Orb::Ptr<VmwareVI::VS const> vs;
    GuestWatchSessSm* guestWatchSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVs : public Orb::Reactor<VxlanSegmentSm, VmwareVI::VS::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVxlanSegment(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleVxlanSegment(n); });
    }
    void onVxlanSegmentorbImmediate() override {
      forward([](auto& sm) { sm.handleVxlanSegment(); });
    }

   protected:
    void orbReplay() override { onVxlanSegmentorbImmediate(); }
  };

  // One watcher of the session's VTEPs and port groups for all logical switches.
  class OrbStatus : public Orb::Reactor<VxlanSegmentSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVtep(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleVtep(n); });
    }
    void onPortGroup(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handlePortGroup(n); });
    }
  };

  explicit VxlanSegmentSm(Inputs const& in);
  ~VxlanSegmentSm() override;
  auto orbParts() { return std::tie(orbVs_, orbStatus_, logicalSwitchSm_); }
  Inputs inputs() const { return {vs(), guestWatchSm()}; }

  // The model the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::VS const> vs() const { return orbVs_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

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
  std::size_t logicalSwitchSms() const { return logicalSwitchSm_.size(); }

 private:
  Orb::ReactorSlot<OrbVs> orbVs_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  GuestWatchSessSm* guestWatchSm_;
  LogicalSwitchSmMap logicalSwitchSm_;
  // Port group -> the segments whose logical switches hold a role for it, so that a port group's change
  // visits those alone.
  std::unordered_map<Orb::Name, std::set<Orb::Name>> roleHolders_;
};

}  // namespace GuestWatch
