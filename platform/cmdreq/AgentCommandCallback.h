#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"

namespace Agent {

// A CLI command handler (see AgentCommandCallbackModel): the model with the handler itself.
class AgentCommandCallback : public AgentCommandCallbackModel {
 public:
  using Ptr = Orb::Ptr<AgentCommandCallback>;
  using PtrConst = Orb::Ptr<AgentCommandCallback const>;

  using AgentCommandCallbackModel::AgentCommandCallbackModel;

  // Answers one command: `socket` is the CLI client's connection, `command` the whole command text.
  // The socket is closed after the call unless the callback holds it (see Sockets.h) or has closed it.
  virtual void handleCommand(Orb::U32 socket, Orb::String8 command) = 0;
};

}  // namespace Agent
