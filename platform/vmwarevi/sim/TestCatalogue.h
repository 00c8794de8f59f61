#pragma once

#include "platform/orb/EventLog.h"

namespace VmwareVI::Sim {

// Tests only: the four messages of the agent's catalogue that the library raises, with the agent's
// formats and without rate limits.
struct TestCatalogue {
  Orb::LogHandle connectFailed{
      "VMWAREVI_CONNECT_FAILED", Orb::LogSeverity::error, "Failed to connect to vCenter. %s", "", "", 0.0, 1.0, 0};
  Orb::LogHandle loginError{
      "VMWAREVI_LOGIN_ERROR", Orb::LogSeverity::error, "Login to vCenter failed. %s", "", "", 0.0, 1.0, 0};
  Orb::LogHandle rpcFault{"VMWAREVI_RPC_FAULT", Orb::LogSeverity::error, "The RPC %s failed.", "", "", 0.0, 1.0, 0};
  Orb::LogHandle connected{"VMWAREVI_VCENTER_CONNECTED",
                           Orb::LogSeverity::informational,
                           "GuestWatch agent successfully connected to vCenter %s.",
                           "",
                           "",
                           0.0,
                           1.0,
                           0};
};

}  // namespace VmwareVI::Sim
