#include "platform/vmwarevi/ClientGlobals.h"

namespace VmwareVI {

struct sigaction currentAction {};

}  // namespace VmwareVI
