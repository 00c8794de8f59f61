#pragma once

#include <unordered_map>

#include "platform/cmdreq/ActivityConfig.h"
#include "platform/cmdreq/AgentCommandCallback.h"
#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"

namespace Agent {

// Either input may be empty; without a directory the machine takes nothing.
struct AgentCommandRequestDirSmInputs {
  Orb::Ptr<Orb::ActivityConfig> orbFwkActivity;
  Orb::Ptr<Orb::Dir> commandDir;
  bool operator==(AgentCommandRequestDirSmInputs const&) const = default;
};

// Hands the requests written into an agent's command directory to the callbacks registered here, one
// per command type. A request is taken (removed from the directory) by the machine that holds a
// callback of its type and answered at once, on the loop, by `handleCommand(socket, command)`; requests
// of other types are left to the other machines over the same directory. Requests that wait while the
// machine is switched off or before their callback registers are taken when that changes.
class AgentCommandRequestDirSm
    : public Orb::StateMachine<AgentCommandRequestDirSm, AgentCommandRequestDirSmInputs,
                               Orb::Watch<&AgentCommandRequestDirSmInputs::commandDir, Orb::Dir::kEntityPtrAttr>> {
 public:
  using Ptr = Orb::Ptr<AgentCommandRequestDirSm>;
  using PtrConst = Orb::Ptr<AgentCommandRequestDirSm const>;

  // Notifications start off.
  static Ptr AgentCommandRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity,
                                        Orb::Ptr<Orb::Dir> const& commandDir);
  ~AgentCommandRequestDirSm() override { orbTearDown(); }

  Orb::Ptr<AgentCommandRequestStatus> const& status() const { return status_; }
  void statusIs(Orb::Ptr<AgentCommandRequestStatus> const& status) { status_ = status; }

  // The callback for a command type, or empty.
  AgentCommandCallback::Ptr agentCommandCallback(Orb::String8 const& commandType) const;
  // Registers under the callback's command type, replacing one registered there before.
  void agentCommandCallbackIs(AgentCommandCallback::Ptr const& callback);
  std::size_t agentCommandCallbacks() const { return callbacks_.size(); }

  // Whatever arrived while switched off is waiting in the directory: switching on takes it.
  void hasNotificationActiveIs(bool on) override;

  // Takes and answers the request under `name` when it is one of ours; the same for every request in the
  // directory.
  void handleEntityPtr(Orb::Name const& name);
  void handleEntityPtr();

 private:
  explicit AgentCommandRequestDirSm(Inputs const& in);

  Orb::Ptr<AgentCommandRequestStatus> status_;
  std::unordered_map<Orb::String8, AgentCommandCallback::Ptr> callbacks_;
};

}  // namespace Agent
