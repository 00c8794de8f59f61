#include "platform/vmwarevi/ClientGlobals.h"

#include <unistd.h>

namespace VmwareVI {

struct sigaction currentAction {};

void closeSocket(Orb::U32 socket) { ::close(static_cast<int>(socket)); }

}  // namespace VmwareVI
