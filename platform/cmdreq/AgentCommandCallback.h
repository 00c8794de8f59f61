#pragma once

#include <string>

#include "platform/orb/Entity.h"
#include "platform/orb/Notifiee.h"
#include "platform/orb/Types.h"

typedef struct json_t json_t;

namespace Agent {

// A CLI command handler registered with an agent's command-request state machine. The machine finds it
// by its command type and hands it each request of that type. Laid out like a generated entity so that
// callbacks can derive from it and add attributes.
class AgentCommandCallback : public Orb::Entity {
 public:
  using Ptr = Orb::Ptr<AgentCommandCallback>;
  using PtrConst = Orb::Ptr<AgentCommandCallback const>;
  static constexpr Orb::U8 kOrbLevel = Orb::Entity::kOrbLevel + 1;
  enum : Orb::AttributeId {
    kCommandTypeAttr = Orb::Entity::kOrbAttributeEnd + 0,
    kOrbAttributeEnd = Orb::Entity::kOrbAttributeEnd + 1,
  };

  AgentCommandCallback(Orb::Name const& name, Orb::String8 const& commandType);
  ~AgentCommandCallback() override;

  Orb::String8 const& commandType() const { return commandType_; }

  // Answers one command: `socket` is the CLI client's connection, `command` the whole command text.
  // The socket is closed after the call unless the callback holds it (see Sockets.h) or has closed it.
  virtual void handleCommand(Orb::U32 socket, Orb::String8 command) = 0;

  char const* orbTypeName() const override { return "Agent::AgentCommandCallback"; }
  std::string attributeString(Orb::AttributeId id) const override;
  void orbDumpAttributes(json_t* object) const override;

  class NotifieeConst : public Orb::NotifieeBase {
   public:
    explicit NotifieeConst(Orb::Ptr<AgentCommandCallback const> const& n = nullptr) : NotifieeConst(kOrbLevel) {
      orbBind(n);
    }
    Orb::Ptr<AgentCommandCallback const> notifier() const {
      return Orb::Ptr<AgentCommandCallback const>(static_cast<AgentCommandCallback const*>(notifierEntity().ptr()));
    }
    virtual void notifierIs(Orb::Ptr<AgentCommandCallback const> const& n) { orbBind(n); }

   protected:
    explicit NotifieeConst(Orb::U8 level) : Orb::NotifieeBase(level) {}
  };
  using Notifiee = NotifieeConst;

 private:
  Orb::String8 commandType_;
};

}  // namespace Agent
