#pragma once

#include <stdexcept>
#include <string>

namespace Ledger {

// Why a state file is not loaded. What is no regular file stays where it is; anything else is set aside.
struct StateRefusal : std::runtime_error {
  explicit StateRefusal(std::string const& why, bool aside = true) : std::runtime_error(why), setAside(aside) {}
  bool setAside;
};

inline std::string quoted(std::string const& text) { return "\"" + text + "\""; }

}  // namespace Ledger
