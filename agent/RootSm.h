#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchBridgingInput.h"
#include "platform/switch/SwitchCdp.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/switch/SwitchInterface.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/orb/Children.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Reactor.h"
#include "platform/status/Status.h"
#include "platform/switch/AllowedVlans.h"
// Ahead of the declaration of GuestWatch::Agent below, which would hide the ::Agent namespace that this
// header names unqualified.
#include "session/GuestWatchSessSm.h"

namespace VmwareVI {
class RestThread;
class SoapThread;
}  // namespace VmwareVI

namespace GuestWatch {

class Agent;
class ConfigSm;
class HostNwInfoSm;
class SessAgentSm;
class VShieldSessionAgentSm;
namespace Vlan {
class VlanMembersTable;
class VlanSm;
}  // namespace Vlan

// The root of the agent's state machines: opens the first vCenter connection ("CdpThread") and builds
// every other machine in a fixed order; follows the slice's enable entry for the launcher.
class RootSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<RootSm>;

  // What the agent hands the root: its mounted entities, the published status, the inventory and the
  // session's names. Equal inputs are the same objects and equal texts.
  struct Inputs {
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

    bool operator==(Inputs const&) const = default;
  };

  // The slice enable directory: its slice entry going clears the outputs, coming back while the running
  // marker is still there ends the process for a restart.
  class OrbEnableDir : public Orb::Reactor<RootSm, Orb::Dir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onEntityPtr(Orb::Name const& name) override;

   protected:
    void orbReplay() override;
  };

  // Keeps the inputs and binds the enable reactor; builds nothing. The agent then initialises the root
  // and switches it on.
  RootSm(Inputs const& inputs, GuestWatch::Agent* agent);
  ~RootSm() override;

  // The inputs as held; enableDir is the directory the enable reactor is bound to.
  Inputs inputs() const;

  Orb::Ptr<Orb::Dir const> const& configDir() const { return configDir_; }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  Orb::Ptr<Orb::Dir const> enableDir() const { return orbEnableDir_.notifier(); }
  Orb::Ptr<Orb::Dir> const& runningDir() const { return runningDir_; }
  Orb::Ptr<VmwareVI::VI> const& vi() const { return vi_; }
  Orb::String8 const& sessionId() const { return sessionId_; }
  Orb::String8 const& sliceId() const { return sliceId_; }
  GuestWatch::Agent* agent() const { return agent_; }
  Orb::Ptr<OrbEnableDir> newEnableDir(Orb::Ptr<Orb::Dir const> const& dir);

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleInitialized();
  void handleEnableEntry(Orb::Name const& name);
  void handleEnableEntry();

  // Single children: kept while built on the same inputs, else replaced (the new one is built first and
  // the old one released without being switched off); Del switches the child off.
  Orb::Ptr<ConfigSm> const& configSm() const { return configSm_.child(); }
  Orb::Ptr<ConfigSm> configSmIs(Orb::Ptr<Orb::Dir const> const& configDir, Orb::Ptr<GuestWatch::Status> const& status,
                                RootSm* root, Orb::Ptr<Orb::Dir> const& cliRequestDir,
                                Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);

  Orb::Ptr<VShieldSessionAgentSm> const& vShieldSessionAgentSm() const { return vShieldSessionAgentSm_.child(); }
  Orb::Ptr<VShieldSessionAgentSm> vShieldSessionAgentSmIs(
      Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
      Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
      Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
      Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);
  Orb::Ptr<VShieldSessionAgentSm> vShieldSessionAgentSmDel();

  // The poll drivers: a held driver is first rebound to the given session status, and is kept when its
  // instance, SOAP thread and clock are the given ones.
  Orb::Ptr<SessAgentSm> const& cdpSessAgentSm() const { return cdpSessAgentSm_.child(); }
  Orb::Ptr<SessAgentSm> cdpSessAgentSmIs(Orb::String8 const& instance,
                                         Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                         Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                         Orb::Ptr<Orb::Clock const> const& clock);
  Orb::Ptr<SessAgentSm> const& updateSessAgentSm() const { return updateSessAgentSm_.child(); }
  Orb::Ptr<SessAgentSm> updateSessAgentSmIs(Orb::String8 const& instance,
                                            Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                            Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                            Orb::Ptr<Orb::Clock const> const& clock);

  Orb::Ptr<HostNwInfoSm> const& hostNwInfoSm() const { return hostNwInfoSm_.child(); }
  Orb::Ptr<HostNwInfoSm> hostNwInfoSmIs(Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                                        Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm,
                                        Orb::Ptr<GuestWatch::Status> const& status,
                                        Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> const& ethPhyIntfStatusDir,
                                        Orb::Ptr<Cdp::CdpConfig const> const& cdpConfig,
                                        Orb::Ptr<VmwareVI::VI> const& vi,
                                        Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                        Orb::Ptr<Interface::EthLagIntfStatusDir const> const& ethLagIntfStatusDir,
                                        Orb::Ptr<Orb::Clock const> const& clock);

  Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm() const { return guestWatchSessSm_.child(); }
  Orb::Ptr<GuestWatchSessSm> guestWatchSessSmIs(
      Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
      Orb::Ptr<Orb::Dir const> const& sessionConfig, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
      Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
      Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus,
      Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock);

  Orb::Ptr<Vlan::VlanSm> const& vlanSm() const { return vlanSm_.child(); }
  Orb::Ptr<Vlan::VlanSm> vlanSmIs(
      Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
      Orb::Ptr<GuestWatch::Status const> const& status, Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
      Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
      Orb::Ptr<System::NetStatus const> const& netStatus, Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
      Orb::Ptr<Vlan::VlanMembersTable> const& vlanMembersTable);

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::Ptr<SessAgentSm> sessAgentSmIs(Orb::ChildSlot<SessAgentSm>& slot, Orb::String8 const& instance,
                                      Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                      Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                      Orb::Ptr<Orb::Clock const> const& clock);
  // The children in declaration order.
  template <class F>
  void forEachChild(F&& f);

  Orb::Ptr<Orb::Dir const> configDir_;
  Orb::Ptr<GuestWatch::Status> status_;
  Orb::ReactorSlot<OrbEnableDir> orbEnableDir_;
  Orb::Ptr<Orb::Dir> runningDir_;
  Orb::Ptr<VmwareVI::VI> vi_;
  Orb::Ptr<Cdp::CdpConfig const> cdpConfig_;
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<Orb::Dir const> bridgingInputConfigDir_;
  Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> ethPhyIntfStatus_;
  Orb::Ptr<Interface::EthLagIntfStatusDir const> ethLagIntfStatus_;
  Orb::Ptr<Bridging::Input::AllowedVlans> dynAllowedVlans_;
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet_;
  Orb::Ptr<System::NetStatus const> netStatus_;
  Orb::Ptr<Event::Trigger> eventTrigger_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus_;
  Orb::String8 sessionId_;
  Orb::String8 sliceId_;
  Orb::ChildSlot<ConfigSm> configSm_;
  Orb::ChildSlot<VShieldSessionAgentSm> vShieldSessionAgentSm_;
  Orb::ChildSlot<SessAgentSm> cdpSessAgentSm_;
  Orb::ChildSlot<SessAgentSm> updateSessAgentSm_;
  Orb::ChildSlot<HostNwInfoSm> hostNwInfoSm_;
  Orb::ChildSlot<GuestWatchSessSm> guestWatchSessSm_;
  Orb::ChildSlot<Vlan::VlanSm> vlanSm_;
  bool initialized_ = false;
  GuestWatch::Agent* agent_;
};

}  // namespace GuestWatch
