#pragma once

#include "agent/ConfigSm.h"
#include "hosts/HostNwInfoSm.h"
#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchBridgingInput.h"
#include "platform/switch/SwitchCdp.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/switch/SwitchInterface.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
// Ahead of the declaration of GuestWatch::Agent below, which would hide the ::Agent namespace that this
// header names unqualified.
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"
#include "session/SessAgentSm.h"
#include "vlan/VlanSm.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch {

class Agent;

// What the agent hands the root: its mounted entities, the published status, the inventory and the
// session's names. Equal inputs are the same objects and equal texts.
struct RootSmInputs {
  Orb::Ptr<Orb::Dir const> configDir;
  Orb::Ptr<GuestWatch::Status> status;
  Orb::Ptr<Orb::Dir const> enableDir;
  Orb::Ptr<Orb::Dir> runningDir;
  Orb::Ptr<VmwareVI::VI> vi;
  Orb::Ptr<Cdp::CdpConfig const> cdpConfig;
  Orb::Ptr<Bridging::Config const> bridgingConfig;
  Orb::Ptr<Orb::Dir const> bridgingInputConfigDir;
  Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> ethPhyIntfStatus;
  Orb::Ptr<Interface::EthLagIntfStatusDir const> ethLagIntfStatus;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet;
  Orb::Ptr<System::NetStatus const> netStatus;
  Orb::Ptr<Event::Trigger> eventTrigger;
  Orb::Ptr<Orb::Dir> cliRequestDir;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
  Orb::String8 sessionId;
  Orb::String8 sliceId;

  bool operator==(RootSmInputs const&) const = default;
};

// The root of the agent's state machines: opens the first vCenter connection ("CdpThread") and builds
// every other machine in a fixed order; follows the slice's enable entry for the launcher.
// The enable directory: its slice entry going clears the outputs, coming back while the running marker is
// still there ends the process for a restart; another directory replays the enable pass. The
// whole-directory notification from the loop is not followed: this platform delivers it once the root is
// already initialized and its running marker written, where a replay would end every start.
class RootSm : public Orb::StateMachine<
                   RootSm, RootSmInputs,
                   Orb::Watch<&RootSmInputs::enableDir, Orb::Dir::kEntityPtrAttr, Orb::kIgnoresLoopReplay>> {
 public:
  using Ptr = Orb::Ptr<RootSm>;

  // Keeps the inputs and binds the enable reactor; builds nothing. The agent then initialises the root
  // and switches it on.
  RootSm(Inputs const& inputs, GuestWatch::Agent* agent) : StateMachine(inputs), agent_(agent) {}
  ~RootSm() override { orbTearDown(); }
  auto orbParts() {
    return std::tie(configSm_, vShieldSessionAgentSm_, cdpSessAgentSm_, updateSessAgentSm_, hostNwInfoSm_,
                    guestWatchSessSm_, vlanSm_);
  }

  void handleInitialized();
  // An entry of the enable directory; every entry.
  void handleEntityPtr(Orb::Name const& name);
  void handleEntityPtr();

  // Single children: kept while built on the same inputs, else replaced (the new one is built first and
  // the old one released without being switched off); Del switches the child off.
  Orb::Ptr<ConfigSm> const& configSm() const { return configSm_.child(); }
  Orb::Ptr<ConfigSm> configSmIs(ConfigSm::Inputs const& in) { return configSm_.is(in); }

  Orb::Ptr<VShieldSessionAgentSm> const& vShieldSessionAgentSm() const { return vShieldSessionAgentSm_.child(); }
  Orb::Ptr<VShieldSessionAgentSm> vShieldSessionAgentSmIs(VShieldSessionAgentSm::Inputs const& in) {
    return vShieldSessionAgentSm_.is(in);
  }
  Orb::Ptr<VShieldSessionAgentSm> vShieldSessionAgentSmDel() { return vShieldSessionAgentSm_.del(); }

  // The poll drivers: a held driver is first rebound to the given session status, and is kept when its
  // instance, SOAP thread and clock are the given ones.
  Orb::Ptr<SessAgentSm> const& cdpSessAgentSm() const { return cdpSessAgentSm_.child(); }
  Orb::Ptr<SessAgentSm> cdpSessAgentSmIs(SessAgentSm::Inputs const& in) { return sessAgentSmIs(cdpSessAgentSm_, in); }
  Orb::Ptr<SessAgentSm> const& updateSessAgentSm() const { return updateSessAgentSm_.child(); }
  Orb::Ptr<SessAgentSm> updateSessAgentSmIs(SessAgentSm::Inputs const& in) {
    return sessAgentSmIs(updateSessAgentSm_, in);
  }

  Orb::Ptr<HostNwInfoSm> const& hostNwInfoSm() const { return hostNwInfoSm_.child(); }
  Orb::Ptr<HostNwInfoSm> hostNwInfoSmIs(HostNwInfoSm::Inputs const& in) { return hostNwInfoSm_.is(in); }

  Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm() const { return guestWatchSessSm_.child(); }
  Orb::Ptr<GuestWatchSessSm> guestWatchSessSmIs(GuestWatchSessSm::Inputs const& in) { return guestWatchSessSm_.is(in); }

  Orb::Ptr<Vlan::VlanSm> const& vlanSm() const { return vlanSm_.child(); }
  Orb::Ptr<Vlan::VlanSm> vlanSmIs(Vlan::VlanSm::Inputs const& in) { return vlanSm_.is(in); }

 private:
  static Orb::Ptr<SessAgentSm> sessAgentSmIs(Orb::ChildSlot<SessAgentSm>& slot, SessAgentSm::Inputs const& in) {
    if (slot) slot->inputIs<&SessAgentSmInputs::sessionStatus>(in.sessionStatus);
    return slot.is(in);
  }

  Orb::ChildSlot<ConfigSm> configSm_;
  Orb::ChildSlot<VShieldSessionAgentSm> vShieldSessionAgentSm_;
  Orb::ChildSlot<SessAgentSm> cdpSessAgentSm_;
  Orb::ChildSlot<SessAgentSm> updateSessAgentSm_;
  Orb::ChildSlot<HostNwInfoSm> hostNwInfoSm_;
  Orb::ChildSlot<GuestWatchSessSm> guestWatchSessSm_;
  Orb::ChildSlot<Vlan::VlanSm> vlanSm_;
  GuestWatch::Agent* agent_;
};

}  // namespace GuestWatch
