#pragma once

#include <string>

#include "daemon/HostConfig.h"

namespace Host {

// Reads the configuration file again and hands it to `apply`; a bad file is not applied and gives the
// reason, an applied one gives an empty text.
template <class Apply>
std::string configReloaded(std::string const& path, Apply&& apply) {
  try {
    apply(readHostConfig(path));
    return std::string();
  } catch (ConfigError const& e) {
    return e.what();
  }
}

}  // namespace Host
