#pragma once

#include "platform/vmwarevi/VmwareViStatus.h"

namespace VmwareVI {

// A vShield manager can be reached only with its URL and both credentials.
inline bool complete(VsConfig const& config) {
  return !config.url().empty() && !config.username().empty() && !config.password().empty();
}

}  // namespace VmwareVI
