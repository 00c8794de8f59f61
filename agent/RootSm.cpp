#include "agent/RootSm.h"

#include "agent/BuildSm.h"
#include "agent/ConfigSm.h"
#include "hosts/HostNwInfoSm.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/SessAgentSm.h"
#include "vlan/VlanMembersTable.h"
#include "vlan/VlanSm.h"
#include "vshield/VShieldSessionAgentSm.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

RootSm::RootSm(Inputs const& in, GuestWatch::Agent* agent)
    : configDir_(in.configDir),
      status_(in.status),
      runningDir_(in.runningDir),
      vi_(in.vi),
      cdpConfig_(in.cdpConfig),
      bridgingConfig_(in.bridgingConfig),
      bridgingInputConfigDir_(in.bridgingInputConfigDir),
      ethPhyIntfStatus_(in.ethPhyIntfStatus),
      ethLagIntfStatus_(in.ethLagIntfStatus),
      dynAllowedVlans_(in.dynAllowedVlans),
      vlanIdSet_(in.vlanIdSet),
      netStatus_(in.netStatus),
      eventTrigger_(in.eventTrigger),
      cliRequestDir_(in.cliRequestDir),
      cliRequestStatus_(in.cliRequestStatus),
      sessionId_(in.sessionId),
      sliceId_(in.sliceId),
      agent_(agent) {
  if (in.enableDir) orbEnableDir_.reactorIs(newEnableDir(in.enableDir));
}

RootSm::~RootSm() {
  orbDoZombieReactors(true);
  if (orbEnableDir_) orbEnableDir_->ownerIs(nullptr);
  forEachChild([](auto& slot) { slot.del(); });
}

RootSm::Inputs RootSm::inputs() const {
  return Inputs{configDir_,
                status_,
                enableDir(),
                runningDir_,
                vi_,
                cdpConfig_,
                bridgingConfig_,
                bridgingInputConfigDir_,
                ethPhyIntfStatus_,
                ethLagIntfStatus_,
                dynAllowedVlans_,
                vlanIdSet_,
                netStatus_,
                eventTrigger_,
                cliRequestDir_,
                cliRequestStatus_,
                sessionId_,
                sliceId_};
}

void RootSm::handleInitialized() {
  GW_TRACE(5, "RootSm::handleInitialized()");
  initializedIs(true);
  VmwareVI::ViConfig::PtrConst const viConfig = configDir_->entityPtr<VmwareVI::ViConfig const>("viConfig");
  GW_ASSERT(viConfig, "VI config not found.");
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  VmwareVI::VmwareVISm::Ptr const vcenterSm = VmwareVI::vmwareVISmFactory(
      status_->soapStatus(), status_->vCenterSessionStatus(), "CdpThread", viConfig, vi_, true);
  VmwareVI::SoapThread::Ptr const soapThread = VmwareVI::soapThreadFactory(vcenterSm);
  soapThread->wakeUpTimeIs(Orb::now());
  Orb::Ptr<Vlan::VlanMembersTable> const table = Vlan::vlanMembersTableFactory("vlantable");
  vlanSmIs(vi_, viConfig, status_, dynAllowedVlans_, vlanIdSet_, bridgingConfig_, netStatus_, soapThread, table);
  cdpSessAgentSmIs("CdpThread", status_->vCenterSessionStatus(), soapThread, clock);
  guestWatchSessSmIs(vi_, status_, configDir_, bridgingConfig_, soapThread, nullptr, cliRequestDir_, cliRequestStatus_,
                     eventTrigger_, clock);
  hostNwInfoSmIs(bridgingConfig_, guestWatchSessSm(), status_, ethPhyIntfStatus_, cdpConfig_, vi_, soapThread,
                 ethLagIntfStatus_, clock);
  configSmIs(configDir_, status_, this, cliRequestDir_, cliRequestStatus_);
}

Orb::Ptr<ConfigSm> RootSm::configSmIs(Orb::Ptr<Orb::Dir const> const& configDir,
                                      Orb::Ptr<GuestWatch::Status> const& status, RootSm* root,
                                      Orb::Ptr<Orb::Dir> const& cliRequestDir,
                                      Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus) {
  return configSm_.is(
      [&](ConfigSm const& held) {
        return sameInputs(
            std::tuple(held.configDir(), held.status(), held.root(), held.cliRequestDir(), held.cliRequestStatus()),
            configDir, status, root, cliRequestDir, cliRequestStatus);
      },
      [&] { return buildSm<ConfigSm>(configDir, status, root, cliRequestDir, cliRequestStatus); });
}

Orb::Ptr<VShieldSessionAgentSm> RootSm::vShieldSessionAgentSmIs(
    Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
    Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
    Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus) {
  return vShieldSessionAgentSm_.is(
      [&](VShieldSessionAgentSm const& held) {
        return sameInputs(std::tuple(held.vsConfig(), held.sessionStatus(), held.vi(), held.vs(), held.restThread(),
                                     held.clock(), held.cliRequestDir(), held.cliRequestStatus()),
                          vsConfig, sessionStatus, vi, vs, restThread, clock, cliRequestDir, cliRequestStatus);
      },
      [&] {
        return vShieldSessionAgentSmFactory(vsConfig, sessionStatus, vi, vs, restThread, clock, cliRequestDir,
                                            cliRequestStatus);
      });
}

Orb::Ptr<VShieldSessionAgentSm> RootSm::vShieldSessionAgentSmDel() { return vShieldSessionAgentSm_.del(); }

Orb::Ptr<SessAgentSm> RootSm::cdpSessAgentSmIs(Orb::String8 const& instance,
                                               Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                               Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                               Orb::Ptr<Orb::Clock const> const& clock) {
  return sessAgentSmIs(cdpSessAgentSm_, instance, sessionStatus, soapThread, clock);
}

Orb::Ptr<SessAgentSm> RootSm::updateSessAgentSmIs(Orb::String8 const& instance,
                                                  Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                                  Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                                  Orb::Ptr<Orb::Clock const> const& clock) {
  return sessAgentSmIs(updateSessAgentSm_, instance, sessionStatus, soapThread, clock);
}

// A new session status alone rebinds the held driver and never replaces it.
Orb::Ptr<SessAgentSm> RootSm::sessAgentSmIs(Orb::ChildSlot<SessAgentSm>& slot, Orb::String8 const& instance,
                                            Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                            Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                            Orb::Ptr<Orb::Clock const> const& clock) {
  if (slot) slot->sessionStatusIs(sessionStatus);
  return slot.is(
      [&](SessAgentSm const& held) {
        return sameInputs(std::tuple(held.instance(), held.soapThread(), held.clock()), instance, soapThread, clock);
      },
      [&] { return sessAgentSmFactory(instance, sessionStatus, soapThread, clock); });
}

Orb::Ptr<HostNwInfoSm> RootSm::hostNwInfoSmIs(
    Orb::Ptr<Bridging::Config const> const& bridgingConfig, Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm,
    Orb::Ptr<GuestWatch::Status> const& status,
    Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> const& ethPhyIntfStatusDir,
    Orb::Ptr<Cdp::CdpConfig const> const& cdpConfig, Orb::Ptr<VmwareVI::VI> const& vi,
    Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
    Orb::Ptr<Interface::EthLagIntfStatusDir const> const& ethLagIntfStatusDir,
    Orb::Ptr<Orb::Clock const> const& clock) {
  return hostNwInfoSm_.is(
      [&](HostNwInfoSm const& held) {
        return sameInputs(
            std::tuple(held.bridgingConfig(), held.guestWatchSessSm(), held.status(), held.ethPhyIntfStatusDir(),
                       held.cdpConfig(), held.vi(), held.soapThread(), held.ethLagIntfStatusDir(), held.clock()),
            bridgingConfig, guestWatchSessSm, status, ethPhyIntfStatusDir, cdpConfig, vi, soapThread,
            ethLagIntfStatusDir, clock);
      },
      [&] {
        return hostNwInfoSmFactory(bridgingConfig, guestWatchSessSm, status, ethPhyIntfStatusDir, cdpConfig, vi,
                                   soapThread, ethLagIntfStatusDir, clock);
      });
}

Orb::Ptr<GuestWatchSessSm> RootSm::guestWatchSessSmIs(
    Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
    Orb::Ptr<Orb::Dir const> const& sessionConfig, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
    Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus,
    Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock) {
  return guestWatchSessSm_.is(
      [&](GuestWatchSessSm const& held) {
        return sameInputs(std::tuple(held.vi(), held.status(), held.sessionConfig(), held.bridgingConfig(),
                                     held.soapThread(), held.restThread(), held.cliRequestDir(),
                                     held.cliRequestStatus(), held.eventTrigger(), held.triggerClock()),
                          vi, status, sessionConfig, bridgingConfig, soapThread, restThread, cliRequestDir,
                          cliRequestStatus, eventTrigger, triggerClock);
      },
      [&] {
        return guestWatchSessSmFactory(vi, status, sessionConfig, bridgingConfig, soapThread, restThread, cliRequestDir,
                                       cliRequestStatus, eventTrigger, triggerClock);
      });
}

Orb::Ptr<Vlan::VlanSm> RootSm::vlanSmIs(
    Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
    Orb::Ptr<GuestWatch::Status const> const& status, Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
    Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
    Orb::Ptr<System::NetStatus const> const& netStatus, Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
    Orb::Ptr<Vlan::VlanMembersTable> const& vlanMembersTable) {
  return vlanSm_.is(
      [&](Vlan::VlanSm const& held) {
        return sameInputs(
            std::tuple(held.vi(), held.viConfig(), held.status(), held.dynAllowedVlans(), held.vlanIdSet(),
                       held.bridgingConfig(), held.netStatus(), held.soapThread(), held.vlanMembersTable()),
            vi, viConfig, status, dynAllowedVlans, vlanIdSet, bridgingConfig, netStatus, soapThread, vlanMembersTable);
      },
      [&] {
        return Vlan::vlanSmFactory(vi, viConfig, status, dynAllowedVlans, vlanIdSet, bridgingConfig, netStatus,
                                   soapThread, vlanMembersTable);
      });
}

template <class F>
void RootSm::forEachChild(F&& f) {
  f(configSm_);
  f(vShieldSessionAgentSm_);
  f(cdpSessAgentSm_);
  f(updateSessAgentSm_);
  f(hostNwInfoSm_);
  f(guestWatchSessSm_);
  f(vlanSm_);
}

void RootSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  if (orbEnableDir_) orbEnableDir_->hasNotificationActiveIs(on);
  forEachChild([on](auto& slot) {
    if (slot) slot->hasNotificationActiveIs(on);
  });
}

void RootSm::orbDoZombieReactors(bool on) {
  if (on == orbMarkedForDeletion()) return;
  if (orbEnableDir_) orbEnableDir_->orbDoZombieReactors(on);
  orbMarkedForDeletionIs(on);
}

}  // namespace GuestWatch
