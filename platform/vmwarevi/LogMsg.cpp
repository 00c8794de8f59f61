/*
 * Streams a LogMsg part by part and returns the stream for chaining.
 */
#include "platform/vmwarevi/LogMsg.h"

namespace VmwareVI {

std::ostream& operator<<(std::ostream& os, LogMsg const& msg) {
  os << msg.objectRef << ": " << msg.text;
  return msg.warning ? os << " (warning)" : os;
}

}  // namespace VmwareVI
