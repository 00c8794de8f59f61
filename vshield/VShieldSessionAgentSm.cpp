#include "vshield/VShieldSessionAgentSm.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/cmdreq/ActivityConfig.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BatchedRestRequest.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VsConfigComplete.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vshield/VShieldCallback.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {

constexpr double kHeartbeatPeriod = 5.0;
constexpr double kFirstSynchronize = 15.0;
constexpr double kSynchronizePeriod = 30.0;

struct SyncRead {
  char const* name;
  VmwareVI::VsDataType dataType;
  char const* resourcePath;
};

// The members of a synchronisation batch, in the order the library applies them.
constexpr SyncRead kSyncReads[] = {
    {"Cluster", VmwareVI::VsDataType::cluster, "/api/2.0/vdn/map/cluster"},
    {"MulticastAddressRange", VmwareVI::VsDataType::multicastAddressRange, "/api/2.0/vdn/config/multicasts"},
    {"NetworkScope", VmwareVI::VsDataType::networkScope, "/api/2.0/vdn/scopes"},
    {"VniRange", VmwareVI::VsDataType::vniRange, "/api/2.0/vdn/config/segments"},
    {"VxlanSegment", VmwareVI::VsDataType::vxlanSegment, "/api/2.0/vdn/virtualwires"},
};

VmwareVI::RestRequest::Ptr restGet(Orb::Name const& name, VmwareVI::VsDataType dataType, char const* resourcePath) {
  VmwareVI::RestRequest::Ptr request = VmwareVI::restRequestFactory(name, dataType, VmwareVI::RestRequestType::get);
  request->resourcePathIs(resourcePath);
  return request;
}

}  // namespace

void VShieldSessionAgentSm::OrbHeartbeat::onTime() {
  forward([](VShieldSessionAgentSm& sm) { sm.handleHeartBeat(); });
}

void VShieldSessionAgentSm::OrbHeartbeat::orbReplay() {
  forward([](VShieldSessionAgentSm& sm) { sm.handleHeartBeat(); });
}

void VShieldSessionAgentSm::OrbSynchronize::onTime() {
  forward([](VShieldSessionAgentSm& sm) { sm.handleSynchronize(); });
}

void VShieldSessionAgentSm::OrbSynchronize::orbReplay() {
  forward([](VShieldSessionAgentSm& sm) { sm.handleSynchronize(); });
}

VShieldSessionAgentSm::VShieldSessionAgentSm(
    Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
    Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
    Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus)
    : vsConfig_(vsConfig),
      sessionStatus_(sessionStatus),
      vi_(vi),
      vs_(vs),
      restThread_(restThread),
      clock_(clock),
      cliRequestDir_(cliRequestDir),
      cliRequestStatus_(cliRequestStatus) {}

VShieldSessionAgentSm::~VShieldSessionAgentSm() {
  orbDoZombieReactors(true);
  forEachTimer([](auto& timer) { timer.ownerIs(nullptr); });
  cliRequestDirSm_.del();
}

void VShieldSessionAgentSm::heartbeatIs(Orb::Ptr<Orb::Clock const> const& clock) {
  heartbeat_.is(clock, orbMarkedForDeletion(),
                [this](auto const& c) { return Orb::Ptr<OrbHeartbeat>(new OrbHeartbeat(c, this)); });
}

void VShieldSessionAgentSm::synchronizeIs(Orb::Ptr<Orb::Clock const> const& clock) {
  synchronize_.is(clock, orbMarkedForDeletion(),
                  [this](auto const& c) { return Orb::Ptr<OrbSynchronize>(new OrbSynchronize(c, this)); });
}

Orb::Ptr<::Agent::AgentCommandRequestDirSm> VShieldSessionAgentSm::cliRequestDirSmIs(
    Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity) {
  return cliRequestDirSm_.is([](::Agent::AgentCommandRequestDirSm const&) { return true; },
                             [&] {
                               auto sm = ::Agent::AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(orbFwkActivity,
                                                                                                       cliRequestDir_);
                               sm->hasNotificationActiveIs(true);
                               return sm;
                             });
}

void VShieldSessionAgentSm::vShieldCallbackIs(Orb::Ptr<VShieldCallback> const& callback) {
  vShieldCallback_ = callback;
}

void VShieldSessionAgentSm::handleInitialized() {
  synchronize_->timeMinIs(clock_->now() + kFirstSynchronize);
  initializedIs(true);
  cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig>())->statusIs(cliRequestStatus_);
  if (sigaction(SIGPIPE, nullptr, &VmwareVI::currentAction) != 0) {
    GW_TRACE(6, "Error setting signal action: " << std::strerror(errno));
  }
  vShieldCallbackIs(VShieldCallback::VShieldCallbackIs("GuestWatch", "VShieldCallback"));
  vShieldCallback_->viIs(vi_);
  vShieldCallback_->vsIs(vs_);
  cliRequestDirSm()->agentCommandCallbackIs(vShieldCallback_);
}

void VShieldSessionAgentSm::handleHeartBeat() {
  if (!initialized_) return;
  GW_TRACE(5, "void GuestWatch::VShieldSessionAgentSm::handleHeartBeat()");
  if (complete(*vsConfig_)) {
    restThread_->addWebServiceRequest(
        restGet("HeartBeat", VmwareVI::VsDataType::heartBeat, "/api/2.0/global/heartbeat"));
  }
  heartbeat_->timeMinIs(clock_->now() + kHeartbeatPeriod);
}

void VShieldSessionAgentSm::handleSynchronize() {
  if (!initialized_) return;
  GW_TRACE(5, "void GuestWatch::VShieldSessionAgentSm::handleSynchronize()");
  if (sessionStatus_->sessionState() == VmwareVI::kSessionConnected) {
    VmwareVI::BatchedRestRequest::Ptr batch = VmwareVI::batchedRestRequestFactory(
        "Sychronize", VmwareVI::VsDataType::synchronize, VmwareVI::RestRequestType::get);
    for (SyncRead const& read : kSyncReads) batch->restRequestIs(restGet(read.name, read.dataType, read.resourcePath));
    restThread_->addWebServiceRequest(batch);
  }
  synchronize_->timeMinIs(clock_->now() + kSynchronizePeriod);
}

template <class F>
void VShieldSessionAgentSm::forEachTimer(F&& f) {
  if (heartbeat_) f(*heartbeat_.reactor());
  if (synchronize_) f(*synchronize_.reactor());
}

void VShieldSessionAgentSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  forEachTimer([on](auto& timer) { timer.hasNotificationActiveIs(on); });
  if (cliRequestDirSm_) cliRequestDirSm_->hasNotificationActiveIs(on);
}

void VShieldSessionAgentSm::orbDoZombieReactors(bool on) {
  if (on == orbMarkedForDeletion()) return;
  forEachTimer([on](auto& timer) { timer.orbDoZombieReactors(on); });
  orbMarkedForDeletionIs(on);
}

VShieldSessionAgentSm::Ptr vShieldSessionAgentSmFactory(
    Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
    Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
    Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus) {
  VShieldSessionAgentSm::Ptr sm = Orb::validPtr(VShieldSessionAgentSm::Ptr(
      new VShieldSessionAgentSm(vsConfig, sessionStatus, vi, vs, restThread, clock, cliRequestDir, cliRequestStatus)));
  sm->heartbeatIs(clock);
  sm->synchronizeIs(clock);
  sm->handleInitialized();
  sm->hasNotificationActiveIs(true);
  return sm;
}

}  // namespace GuestWatch
