/*
 * Keeps a tree of child machines in step with a vCenter inventory, hands the inventory's answers
 * to the show commands and runs a delayed event trigger. handleInitialized raises the initialized
 * flag, builds the single children and registers the callbacks; until then the handlers for hosts,
 * VMs, switches and answers return at once. Later a changed name is looked up in the inventory,
 * and the result decides whether its child is built or removed. The vNIC labels stand apart from
 * the session, in a process-wide map keyed first by socket.
 */
#include "session/GuestWatchSessSm.h"

#include <map>

#include "cli/ShowGuestWatchAllCallback.h"
#include "cli/ShowGuestWatchDebugCallback.h"
#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/WebServiceThread.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// The callbacks share one name and differ by commandType, which is also the text that
// handleResponsesWithCallback matches an answer's target against.
template <class Callback>
Orb::Ptr<Callback> newCallback(char const* commandType) {
  return Orb::make<Callback>("GuestWatch", commandType);
}

std::map<std::string, VnicCounterLabel>& labels() {
  static std::map<std::string, VnicCounterLabel> map;
  return map;
}

// The colon closes the number: socket 1 gives "1:", which is no prefix of a key of socket 12 such
// as "12:x".
std::string socketKeyPrefix(Orb::U32 socket) { return std::to_string(socket) + ":"; }

}  // namespace

// Socket 7, owner "Et1" and port "50" give "7:Et1-50".
std::string vnicCounterLabelKey(Orb::U32 socket, std::string const& owner, std::string const& portKey) {
  return socketKeyPrefix(socket) + owner + "-" + portKey;
}

// A second label under the same key overwrites the first.
void vnicCounterLabelIs(std::string const& key, VnicCounterLabel label) { labels()[key] = std::move(label); }

// Uses find and not the subscript operator, which would insert an empty label for an unknown key
// and raise the count.
VnicCounterLabel vnicCounterLabel(std::string const& key) {
  auto const it = labels().find(key);
  return it == labels().end() ? VnicCounterLabel() : it->second;
}

// With "12:x", "1:x" and "2:x" held, in that sort order, socket 1 starts at "1:x" and stops at
// "2:x". A socket without labels erases nothing.
void vnicCounterLabelsDel(Orb::U32 socket) {
  auto& map = labels();
  std::string const prefix = socketKeyPrefix(socket);
  // The socket's keys sort together: the digits end at the colon.
  auto it = map.lower_bound(prefix);
  while (it != map.end() && it->first.starts_with(prefix)) it = map.erase(it);
}

std::size_t vnicCounterLabels() { return labels().size(); }

GuestWatchSessSm::GuestWatchSessSm(Inputs const& in) : StateMachine(in) {}

// The tear-down runs in the destructor's body because the child slots and maps are destroyed as
// soon as the body ends.
GuestWatchSessSm::~GuestWatchSessSm() { orbTearDown(); }

Orb::Ptr<Agent::AgentCommandRequestDirSm> GuestWatchSessSm::cliRequestDirSmIs(
    Orb::Ptr<Orb::ActivityConfig> const& activityConfig) {
  if (cliRequestDirSm_) {
    cliRequestDirSm_->inputIs<&Agent::AgentCommandRequestDirSmInputs::orbFwkActivity>(activityConfig);
    return cliRequestDirSm_.child();
  }
  return VmwareVI::cliRequestDirSmStarted(cliRequestDirSm_, activityConfig, in_.cliRequestDir);
}

Orb::Ptr<Agent::AgentCommandRequestDirSm> GuestWatchSessSm::cliRequestDirSmDel() { return cliRequestDirSm_.del(); }

void GuestWatchSessSm::showGuestWatchAllCallbackIs(Orb::Ptr<ShowGuestWatchAllCallback> const& callback) {
  showGuestWatchAllCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchInterfaceCallbackIs(Orb::Ptr<ShowGuestWatchInterfaceCallback> const& callback) {
  showGuestWatchInterfaceCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchVmCallbackIs(Orb::Ptr<ShowGuestWatchVmCallback> const& callback) {
  showGuestWatchVmCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchDebugCallbackIs(Orb::Ptr<ShowGuestWatchDebugCallback> const& callback) {
  showGuestWatchDebugCallback_ = callback;
}

void GuestWatchSessSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
  // Called directly because the status may already carry a model when the session starts.
  handleVs();
  portGroupCollectionSmIs({.portGroupCollection = in_.vi, .guestWatchSm = this});
  // The null configuration starts the command machine without an activity; a later
  // cliRequestDirSmIs call can supply one to the same machine.
  auto const commands = cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig>());
  // A failure is traced and start-up goes on.
  if (auto const failed = VmwareVI::cliRequestsAnsweredIs(*commands, in_.cliRequestStatus); !failed.empty())
    GW_TRACE(6, "Error setting signal action: " << failed);

  // Each callback is given its session before the loop below registers it, so a dispatched request
  // finds the pointer set.
  showGuestWatchAllCallbackIs(newCallback<ShowGuestWatchAllCallback>("ShowGuestWatchAllCallback"));
  showGuestWatchAllCallback_->guestWatchSessSmIs(Ptr(this));
  showGuestWatchInterfaceCallbackIs(newCallback<ShowGuestWatchInterfaceCallback>("ShowGuestWatchInterfaceCallback"));
  showGuestWatchInterfaceCallback_->guestWatchSessSmIs(this);
  showGuestWatchVmCallbackIs(newCallback<ShowGuestWatchVmCallback>("ShowGuestWatchVmCallback"));
  showGuestWatchVmCallback_->guestWatchSessSmIs(this);
  showGuestWatchDebugCallbackIs(newCallback<ShowGuestWatchDebugCallback>("ShowGuestWatchDebugCallback"));
  showGuestWatchDebugCallback_->guestWatchSessSmIs(this);
  for (Agent::AgentCommandCallback::Ptr const& callback :
       {Agent::AgentCommandCallback::Ptr(showGuestWatchAllCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchInterfaceCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchVmCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchDebugCallback_)})
    commands->agentCommandCallbackIs(callback);

  // The timer starts unarmed, and its far-off time lets the first setTrigger pass the comparison
  // there.
  if (auto& timer = orbWatched<&Inputs::triggerClock>()) timer->timeMinIs(Orb::Clock::kNever);
  GW_TRACE(9, "GuestWatchSessSm is initialized");
  // Published last, so that whoever sees the flag in the status finds the children and callbacks
  // in place.
  status()->sessSmInitializedIs(true);
}

// The waiters belong to one status; asking with another status drops the session's hold on the old
// object and makes a new one.
Orb::Ptr<PortGroupWaiters> GuestWatchSessSm::portGroupWaiters(Orb::Ptr<GuestWatch::Status const> const& status) {
  if (!portGroupWaiters_ || portGroupWaiters_->status() != status)
    portGroupWaiters_ = Orb::make<PortGroupWaiters>(Orb::validPtr(status));
  return portGroupWaiters_;
}

// The notification carries just a name, so the lookup tells an addition from a removal. replace
// also handles another object under the same name, which esxSmIs would refuse.
void GuestWatchSessSm::handleEsxHost(Orb::String8 const& name) {
  if (!initialized()) return;
  if (auto const host = in_.vi->esxHost(name)) {
    GW_TRACE(9, "New Host " << name);
    esxSm_.replace<&EsxSm::Inputs::esxHost>(name, {host, this}, Orb::released);
    GW_TRACE(9, "Done New Host " << name);
  } else {
    GW_TRACE(9, "Del Host " << name);
    esxSmDel(name);
  }
}

void GuestWatchSessSm::handleEsxHost() { GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleEsxHost()"); }

void GuestWatchSessSm::handleVm(Orb::String8 const& name) {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)");
  if (auto const vm = in_.vi->vm(name)) {
    GW_TRACE(9, "New VmSm " << name);
    vmSm_.replace<&VmSm::Inputs::vm>(name, {vm, this}, Orb::released);
  } else {
    GW_TRACE(9, "Del VmSm " << name);
    vmSmDel(name);
  }
}

void GuestWatchSessSm::handleVm() {
  if (initialized()) GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVm()");
}

void GuestWatchSessSm::handleDvs(Orb::String8 const& name) {
  if (!initialized()) return;
  if (auto const dvs = in_.vi->dvs(name)) {
    GW_TRACE(9, "New dvssm " << name);
    dvsSm_.replace<&DVSSm::Inputs::dvs>(name, {dvs, this}, Orb::released);
  } else {
    GW_TRACE(9, "Del dvssm " << name);
    dvsSmDel(name);
  }
}

// Unlike the host and VM replays, this one builds machines. It walks what the inventory holds, so
// a machine whose switch is gone stays until handleDvs runs with its name.
void GuestWatchSessSm::handleDvs() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleDVS()");
  auto const inventory = in_.vi;
  // The inventory input can be cleared, which leaves nothing to walk.
  if (!inventory) return;
  for (auto it = inventory->dvsIteratorConst(); it; ++it) {
    GW_TRACE(9, " pgsm " << it->name());
    dvsSm_.replace<&DVSSm::Inputs::dvs>(it.key(), {it.ptr(), this}, Orb::released);
  }
}

void GuestWatchSessSm::handleVs() {
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVs()");
  if (auto const vs = in_.status->vs())
    vxlanSegmentSmIs({.vs = vs, .guestWatchSm = this});
  else
    vxlanSegmentSmDel();
}

void GuestWatchSessSm::handleResponsesWithCallback(Orb::U32 requestId) {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::handleResponsesWithCallback(U32)");
  auto const inventory = vi();
  auto const response = inventory->responsesWithCallback(requestId);
  // Deleting a delivered answer notifies this handler again; that second run ends here.
  if (!response) return;
  auto const& target = response->targetCallback();
  GW_ASSERT(!target.empty(), "Undefined callback.");
  if (target == Orb::String8("ShowGuestWatchAllCallback"))
    showGuestWatchAllCallback_->handleResponse(response);
  else if (target == Orb::String8("ShowGuestWatchInterfaceCallback"))
    showGuestWatchInterfaceCallback_->handleResponse(response);
  else if (target == Orb::String8("ShowGuestWatchVmCallback"))
    showGuestWatchVmCallback_->handleResponse(response);
  else
    return;
  // Reached after delivery alone: an answer with another target has returned above and stays in
  // the inventory.
  inventory->responsesWithCallbackDel(requestId);
}

void GuestWatchSessSm::handleResponsesWithCallback() {
  if (initialized()) GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::handleResponsesWithCallback()");
}

void GuestWatchSessSm::setTrigger() {
  auto& timer = orbWatched<&Inputs::triggerClock>();
  if (!timer) return;
  if (timer->timeMin() > Orb::now() + triggerDelay) timer->timeMinIs(Orb::now() + triggerDelay);
}

void GuestWatchSessSm::handleTime() {
  if (in_.eventTrigger) in_.eventTrigger->genIdIs(in_.eventTrigger->genId() + 1);
}

}  // namespace GuestWatch
