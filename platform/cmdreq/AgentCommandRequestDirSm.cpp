/*
 * Answers the command requests waiting in a directory through callbacks kept by command type. A
 * directory notification handles one name, while registering a callback or switching the machine
 * on sweeps all entries, and each path ends in the same check of a single request. A request
 * without a matching callback stays where it is.
 */
#include "platform/cmdreq/AgentCommandRequestDirSm.h"

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("AgentCommandRequestDirSm");

namespace Agent {

namespace {

// Closes the connection after the callback, also when the callback throws.
class SocketRelease {
 public:
  explicit SocketRelease(Orb::U32 fd) : fd_(fd) {}
  ~SocketRelease() { releaseSocket(fd_); }
  // A copy would release the same descriptor a second time.
  SocketRelease(SocketRelease const&) = delete;
  SocketRelease& operator=(SocketRelease const&) = delete;

 private:
  Orb::U32 fd_;
};

}  // namespace

AgentCommandRequestDirSm::Ptr AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(
    Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity, Orb::Ptr<Orb::Dir> const& commandDir) {
  return Orb::validPtr(Ptr(new AgentCommandRequestDirSm({.orbFwkActivity = orbFwkActivity, .commandDir = commandDir})));
}

// The machine starts switched off, and so does its reactor.
AgentCommandRequestDirSm::AgentCommandRequestDirSm(Inputs const& in) : StateMachine(in) {
  // Without a command directory there is no reactor to switch off.
  if (auto& reactor = orbWatched<&Inputs::commandDir>()) reactor->hasNotificationActiveIs(false);
}

AgentCommandCallback::Ptr AgentCommandRequestDirSm::agentCommandCallback(Orb::String8 const& commandType) const {
  auto it = callbacks_.find(commandType);
  return it == callbacks_.end() ? AgentCommandCallback::Ptr() : it->second;
}

void AgentCommandRequestDirSm::agentCommandCallbackIs(AgentCommandCallback::Ptr const& callback) {
  // Rejects null before the trace and the map key dereference it.
  Orb::validPtr(callback);
  GW_TRACE(8, "agentCommandCallbackIs " << callback->name() << " " << callback->commandType());
  callbacks_[callback->commandType()] = callback;
  // Requests of this type may already be waiting.
  if (hasNotificationActive()) handleEntityPtr();
}

void AgentCommandRequestDirSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  // Must come before the sweep, which takes nothing while the machine still counts as off.
  StateMachine::hasNotificationActiveIs(on);
  if (on) handleEntityPtr();
}

void AgentCommandRequestDirSm::handleEntityPtr() {
  if (!in_.commandDir) return;
  // Handling a request deletes its entry, so this walk relies on an iterator that survives
  // deletion.
  for (auto it = in_.commandDir->entryIterator(); it; ++it) handleEntityPtr(it.key());
}

void AgentCommandRequestDirSm::handleEntityPtr(Orb::Name const& name) {
  if (!hasNotificationActive() || orbMarkedForDeletion()) return;
  auto const request = in_.commandDir->entityPtr<AgentCommandRequest>(name);
  // Also ends the notification for a name that has just gone, such as the one removed below.
  if (!request) return;
  auto const callback = agentCommandCallback(request->commandType());
  if (!callback) return;
  // Removed before the callback runs, so a sweep started from within it cannot answer the same
  // request twice; the local pointer keeps the request usable.
  in_.commandDir->entityDel(name);
  Orb::U32 const socket = request->socket();
  GW_TRACE(8, "handleRequest " << name << " type: " << request->commandType() << " socket: " << socket
                               << " cmd: " << Orb::printable(request->command().stringValue()));
  socketOpenIs(socket);
  // Needs a name: an unnamed temporary would release the socket before the callback could answer.
  SocketRelease const release(socket);
  callback->handleCommand(socket, request->command());
}

}  // namespace Agent
