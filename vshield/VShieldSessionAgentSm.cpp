/*
 * Two timers drive what this state machine queues on the REST thread: one sends a single heartbeat
 * request, the other a batch of configuration reads. Each handler returns at once before
 * initialisation; after it, the handler ends by re-arming its own timer, whether or not it queued
 * a request. Initialisation creates the command-request machine, then builds the callback that
 * answers CLI commands and registers it there.
 */
#include "vshield/VShieldSessionAgentSm.h"

#include "platform/cmdreq/ActivityConfig.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"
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

VShieldSessionAgentSm::VShieldSessionAgentSm(Inputs const& in) : StateMachine(in) {
  heartbeat_.is(in_.clock, this);
  synchronize_.is(in_.clock, this);
}

// Called in the destructor's body, while this class's own members still exist; they are destroyed
// after it.
VShieldSessionAgentSm::~VShieldSessionAgentSm() { orbTearDown(); }

Orb::Ptr<::Agent::AgentCommandRequestDirSm> VShieldSessionAgentSm::cliRequestDirSmIs(
    Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity) {
  return VmwareVI::cliRequestDirSmStarted(cliRequestDirSm_, orbFwkActivity, in_.cliRequestDir);
}

void VShieldSessionAgentSm::vShieldCallbackIs(Orb::Ptr<VShieldCallback> const& callback) {
  vShieldCallback_ = callback;
}

// The stored input changes too, because handleInitialized hands in_.vs to the callback it makes.
// Before that the callback is null and there is nobody to tell.
void VShieldSessionAgentSm::vsIs(Orb::Ptr<VmwareVI::VS const> const& vs) {
  in_.vs = vs;
  if (vShieldCallback_) vShieldCallback_->vsIs(vs);
}

void VShieldSessionAgentSm::handleInitialized() {
  GW_TRACE(5, "void GuestWatch::VShieldSessionAgentSm::handleInitialized()");
  synchronize_->timeMinIs(in_.clock->now() + kFirstSynchronize);
  initializedIs(true);
  // The call to cliRequestDirSmIs also creates the machine that the last line of this method
  // registers the callback with, so it has to come first. A failure here is traced and start-up
  // goes on.
  if (auto const failed =
          VmwareVI::cliRequestsAnsweredIs(*cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig>()), in_.cliRequestStatus);
      !failed.empty())
    GW_TRACE(6, "Error setting signal action: " << failed);
  vShieldCallbackIs(VShieldCallback::VShieldCallbackIs("GuestWatch", "VShieldCallback"));
  vShieldCallback_->viIs(in_.vi);
  vShieldCallback_->vsIs(in_.vs);
  cliRequestDirSm()->agentCommandCallbackIs(vShieldCallback_);
}

void VShieldSessionAgentSm::handleHeartBeat() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::VShieldSessionAgentSm::handleHeartBeat()");
  if (complete(*in_.vsConfig)) {
    in_.restThread->addWebServiceRequest(
        restGet("HeartBeat", VmwareVI::VsDataType::heartBeat, "/api/2.0/global/heartbeat"));
  }
  // Counted from now and outside the completeness test: incomplete settings skip a request but not
  // the next check, and a direct call at 1007 moves the next one to 1012.
  heartbeat_->timeMinIs(in_.clock->now() + kHeartbeatPeriod);
}

void VShieldSessionAgentSm::handleSynchronize() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::VShieldSessionAgentSm::handleSynchronize()");
  if (in_.sessionStatus->sessionState() == VmwareVI::kSessionConnected) {
    VmwareVI::BatchedRestRequest::Ptr batch = VmwareVI::batchedRestRequestFactory(
        "Sychronize", VmwareVI::VsDataType::synchronize, VmwareVI::RestRequestType::get);
    for (SyncRead const& read : kSyncReads) batch->restRequestIs(restGet(read.name, read.dataType, read.resourcePath));
    in_.restThread->addWebServiceRequest(batch);
  }
  // Also set while not connected, so a session that connects later is picked up within 30 s.
  synchronize_->timeMinIs(in_.clock->now() + kSynchronizePeriod);
}

}  // namespace GuestWatch
