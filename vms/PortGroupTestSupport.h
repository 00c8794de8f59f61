#pragma once

// Tests: a session on a bare inventory, and a recorder of the writes to one published port group.

#include <string>
#include <vector>

#include "platform/status/Status.h"
#include "session/SessionTestInputs.h"

namespace GuestWatch::PortGroupTest {

// The published port group's fields as they change, by name, in order; made with Orb::make.
class Writes : public GuestWatch::PortGroup::NotifieeConst {
 public:
  explicit Writes(GuestWatch::PortGroup::PtrConst const& pg) : NotifieeConst(pg) {}
  void onPgName() override { seen.push_back("pgName"); }
  void onRole() override { seen.push_back("role"); }
  void onSwitchRef() override { seen.push_back("switchRef"); }
  void onAccessVlanId() override { seen.push_back("accessVlanId"); }
  void onTrunk() override { seen.push_back("trunk"); }
  void onTrunkAllowedVlans() override { seen.push_back("trunkAllowedVlans"); }
  std::vector<std::string> seen;
};

struct Session {
  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr sm = inputs.session();
  Status& status = *inputs.status;
  VmwareVI::VI& vi = *inputs.vi;

  // The VM-change event is armed (and then disarmed again).
  bool triggered() const {
    bool const armed = sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>()->timeMin() < Orb::Clock::kNever;
    sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>()->timeMinIs(Orb::Clock::kNever);
    return armed;
  }
  // The published port group's role kind; -1 without entry or role.
  int roleKind(Orb::Name const& name) const {
    auto const pg = status.portGroup(name);
    return pg && pg->role() ? static_cast<int>(pg->role()->kind()) : -1;
  }
};

}  // namespace GuestWatch::PortGroupTest
