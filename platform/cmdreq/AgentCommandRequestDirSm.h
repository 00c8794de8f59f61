#pragma once

#include <unordered_map>

#include "platform/cmdreq/ActivityConfig.h"
#include "platform/cmdreq/AgentCommandCallback.h"
#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"

namespace Agent {

// Hands the requests written into an agent's command directory to the callbacks registered here, one
// per command type. A request is taken (removed from the directory) by the machine that holds a
// callback of its type and answered at once, on the loop, by `handleCommand(socket, command)`; requests
// of other types are left to the other machines over the same directory. Requests that wait while the
// machine is switched off or before their callback registers are taken when that changes.
class AgentCommandRequestDirSm : public Orb::StateMachine<AgentCommandRequestDirSm> {
 public:
  using Ptr = Orb::Ptr<AgentCommandRequestDirSm>;
  using PtrConst = Orb::Ptr<AgentCommandRequestDirSm const>;

  // Either input may be empty; without a directory the machine takes nothing. Notifications start off.
  static Ptr AgentCommandRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity,
                                        Orb::Ptr<Orb::Dir> const& commandDir);
  ~AgentCommandRequestDirSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(commandDirReactor_); }

  Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity() const { return orbFwkActivity_; }
  void orbFwkActivityIs(Orb::Ptr<Orb::ActivityConfig> const& config) { orbFwkActivity_ = config; }
  Orb::Ptr<Orb::Dir> const& commandDir() const { return commandDir_; }

  Orb::Ptr<AgentCommandRequestStatus> const& status() const { return status_; }
  void statusIs(Orb::Ptr<AgentCommandRequestStatus> const& status) { status_ = status; }

  // The callback for a command type, or empty.
  AgentCommandCallback::Ptr agentCommandCallback(Orb::String8 const& commandType) const;
  // Registers under the callback's command type, replacing one registered there before.
  void agentCommandCallbackIs(AgentCommandCallback::Ptr const& callback);
  std::size_t agentCommandCallbacks() const { return callbacks_.size(); }

  // Whatever arrived while switched off is waiting in the directory: switching on takes it.
  void hasNotificationActiveIs(bool on) override;

 private:
  // The reactor on the command directory.
  class CommandDir : public Orb::Reactor<AgentCommandRequestDirSm, Orb::Dir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onEntityPtr(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleRequest(n); });
    }
    void onEntityPtrorbImmediate() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleRequests(); });
    }
  };

  AgentCommandRequestDirSm(Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity, Orb::Ptr<Orb::Dir> const& commandDir);

  // Takes and answers the request under `name` when it is one of ours.
  void handleRequest(Orb::Name const& name);
  // The same for every request in the directory.
  void handleRequests();

  Orb::Ptr<Orb::ActivityConfig> orbFwkActivity_;
  Orb::Ptr<Orb::Dir> commandDir_;
  Orb::ReactorSlot<CommandDir> commandDirReactor_;
  Orb::Ptr<AgentCommandRequestStatus> status_;
  std::unordered_map<Orb::String8, AgentCommandCallback::Ptr> callbacks_;
};

}  // namespace Agent
