#include "platform/vmwarevi/ClientGlobals.h"

namespace VmwareVI {

struct sigaction currentAction {};

void closeSocket(Orb::U32 fd) { Agent::closeSocket(fd); }

}  // namespace VmwareVI
