#pragma once

#include <string>

#include "platform/cmdreq/AgentCommandCallback.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "tests/fuzz/FuzzCheck.h"

// Runs a command through its callback as the CLI framework does, the client reading everything, until the
// answer is out: the connection must then be closed, and no other one left open.
inline void cliAsk(Agent::AgentCommandCallback& callback, std::string const& command) {
  std::size_t const open = Agent::socketsOpen();
  Agent::CliTest::SocketPair client;
  callback.handleCommand(client.local, command);
  Agent::releaseSocket(client.local);
  // Requests a command queued are answered on the loop; an answer may wait for the client to read.
  for (int round = 0; round < 100 && Agent::socketOpen(client.local); ++round) {
    client.peerRead();
    VmwareVI::WebServiceThread::runAllRequests();
    Orb::activityManager()->runUntilIdle();
  }
  GW_FUZZ_CHECK(!Agent::socketOpen(client.local));
  GW_FUZZ_CHECK(Agent::socketsOpen() == open);
}
