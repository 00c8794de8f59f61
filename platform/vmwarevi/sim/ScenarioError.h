#pragma once

#include <string>

#include "platform/orb/Exception.h"

namespace VmwareVI::Sim {

// A scenario file that cannot be used. The text names the file, the place and the reason:
// "lab.json: vms[2].host: no host named \"esx-9\"".
class ScenarioError : public Orb::Exception {
 public:
  ScenarioError(std::string const& file, std::string const& place, std::string const& reason)
      : Exception(file + ": " + place + ": " + reason) {}
};

}  // namespace VmwareVI::Sim
