#pragma once

#include "platform/orb/EventLog.h"

// The agent's named event-log messages; code raises them by their message names.
namespace GuestWatch {

extern Orb::LogHandle VMWAREVI_LOGIN_ERROR;
extern Orb::LogHandle VMWAREVI_RPC_FAULT;
extern Orb::LogHandle VMWAREVI_CONNECT_FAILED;
extern Orb::LogHandle VMWAREVI_COMMUNICATION_ERROR;
extern Orb::LogHandle VMWAREVI_AGENT_RESTART;
extern Orb::LogHandle VMWAREVI_VMOTION_STARTED;
extern Orb::LogHandle VMWAREVI_VMOTION_END;
extern Orb::LogHandle VMWAREVI_VCENTER_CONNECTED;
extern Orb::LogHandle GUESTWATCHSESS_ADD_VMENTRY;
extern Orb::LogHandle GUESTWATCHSESS_DEL_VMENTRY;
extern Orb::LogHandle GUESTWATCHSESS_RESTART_CONFIG;

}  // namespace GuestWatch
