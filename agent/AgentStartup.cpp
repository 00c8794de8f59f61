// The third start-up stage: the enable entry against the running marker, the session configuration,
// the published status reconciled or recreated, then the VLAN inputs, the inventory, the root and, last,
// the running marker.
#include <iostream>

#include "agent/GuestWatchAgent.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {

// How a start ends whose session configuration has no "viConfig": neither a restart request (0, -1) nor a
// crash, since a restart would only meet the same configuration.
constexpr int kViConfigMissingExitStatus = 1;

Status::Ptr newStatus(Orb::Dir& statusDir, Orb::Name const& slice) {
  return statusDir.entityIs<Status>(slice, "GuestWatch::Status");
}

// Empties what the previous process published; the session children keep their state.
void resetStatus(Status& status) {
  status.intfStatusDelAll();
  status.portGroupDelAll();
  status.logicalSwitchDelAll();
  status.vtepDelAll();
  if (status.vShieldSessionStatus()) status.vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionDown);
}

// The slice's status, kept from the previous process when it was published for the same vCenter URL.
Status::Ptr reconciledStatus(Agent::Ptr const& agent, Orb::Dir& statusDir, Orb::Name const& slice,
                             Orb::String8 const& url) {
  Status::Ptr status = statusDir.entityPtr<Status>(slice);
  if (!status) return newStatus(statusDir, slice);
  if (status->prevUrl() != url) {
    GW_TRACE(0, "Clearing agent status");
    clearOutputMounts(agent);
    status = newStatus(statusDir, slice);
  }
  resetStatus(*status);
  return status;
}

// A start that cannot go on: the operator learns why even with traces off.
[[noreturn]] void startEnds(std::string const& why, int status) {
  GW_TRACE(0, why);
  std::cerr << why << std::endl;
  Orb::exitProcess(status);
}

void entitySetIs(Status& status, Orb::String8 const& url) {
  status.vCenterSessionStatusIs("vCenter");
  status.vShieldSessionStatusIs("vShield");
  status.soapStatusIs("Soap");
  status.restStatusIs("Rest");
  status.vsIs("vs");
  status.prevUrlIs(url);
}

}  // namespace

void Agent::doMountsComplete(Ledger::MountStatus, Ledger::EntityManager::Ptr const& mountGroup) {
  GW_TRACE(5,
           "virtual void GuestWatch::Agent::doMountsComplete(Ledger::MountStatus, "
           "const Ledger::EntityManager::Ptr&)");
  Ledger::EntityManager const& em = *mountGroup;
  auto const configSessionDir = em.getEntity<Orb::Dir>(StatePaths::kConfigSession);
  auto const statusDir = em.getEntity<Orb::Dir>(StatePaths::kStatusSession);
  auto const enableDir = em.getEntity<Orb::Dir>(StatePaths::kSliceEnable);
  auto const runningDir = em.getEntity<Orb::Dir>(StatePaths::kSliceRunning);
  auto const cdpConfig = em.getEntity<Cdp::CdpConfig>(StatePaths::kCdpConfig);
  auto const bridgingConfig = em.getEntity<Bridging::Config>(StatePaths::kBridgingConfig);
  auto const bridgingInputConfigDir = em.getEntity<Orb::Dir>(StatePaths::kBridgingInputConfig);
  auto const ethPhyIntfStatus = em.getEntity<Interface::AllEthPhyIntfStatusDir>(StatePaths::kEthPhyAll);
  auto const ethLagIntfStatus = em.getEntity<Interface::EthLagIntfStatusDir>(StatePaths::kEthLag);
  // Mounted with a trailing slash, fetched without: the same directory.
  auto const allowedVlanDir = em.getEntity<Orb::Dir>(StatePaths::kDynAllowedVlan);
  auto const vlanSetDir = em.getEntity<Orb::Dir>(StatePaths::kDynVlan);
  auto const netStatus = em.getEntity<System::NetStatus>(StatePaths::netStatus());
  auto const eventTrigger = em.getEntity<Event::Trigger>(StatePaths::kEventTrigger);
  auto const cliRequestDir = em.getEntity<Orb::Dir>(StatePaths::cliRequestDir(cellPath(), sessionId()));
  auto const cliRequestStatus =
      em.getEntity<::Agent::AgentCommandRequestStatus>(StatePaths::cliRequestStatus(cellPath(), sessionId()));

  statusSessionDirIs(statusDir);
  dynAllowedVlansDirIs(allowedVlanDir);
  vlanIdSetDirIs(vlanSetDir);

  Orb::Name const slice(sliceId());
  bool const running = bool(runningDir->entityPtr<Orb::Dir>(slice));
  bool const enabled = bool(enableDir->entityPtr<Orb::Dir>(slice));
  if (running && !enabled) {
    GW_TRACE(0, "Unknown state, clearing status");
    clearOutputMounts(Ptr(this));
    runningDir->entityDel(slice);
    return;
  }

  Orb::Ptr<Orb::Dir const> const sessionConfig = configSessionDir->entityPtr<Orb::Dir const>(slice);
  if (!sessionConfig) startEnds("Session config (" + sliceId().stringValue() + ") not found.", 0);
  VmwareVI::ViConfig::PtrConst const viConfig = sessionConfig->entityPtr<VmwareVI::ViConfig const>("viConfig");
  if (!viConfig) startEnds("VI config not found.", kViConfigMissingExitStatus);

  Status::Ptr const status = reconciledStatus(Ptr(this), *statusDir, slice, viConfig->url());
  entitySetIs(*status, viConfig->url());
  auto const dynAllowedVlans =
      allowedVlanDir->entityIs<Bridging::Input::AllowedVlans>(sessionId(), "Bridging::Input::AllowedVlans");
  auto const vlanIdSet = vlanSetDir->entityIs<Bridging::Input::VlanIdSet>(sessionId(), "Bridging::Input::VlanIdSet");
  viIs("vi");
  rootSmIs({sessionConfig, status, enableDir, runningDir, vi(), cdpConfig, bridgingConfig, bridgingInputConfigDir,
            ethPhyIntfStatus, ethLagIntfStatus, dynAllowedVlans, vlanIdSet, netStatus, eventTrigger, cliRequestDir,
            cliRequestStatus, sessionId(), sliceId()});
  runningDir->entityIs(slice, "Orb::Dir");
}

void clearOutputMounts(Agent::Ptr const& agent) {
  GW_TRACE(5, "RootSm::clearOutputMounts()");
  GW_TRACE(6, "SessionId: " << agent->sessionId());
  GW_TRACE(6, "SliceId: " << agent->sliceId());
  agent->dynAllowedVlansDir()->entityDel(agent->sessionId());
  agent->vlanIdSetDir()->entityDel(agent->sessionId());
  agent->statusSessionDir()->entityDel(agent->sliceId());
}

}  // namespace GuestWatch
