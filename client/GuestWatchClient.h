#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Client {

// The whole of guestwatch: `args` without the program name; the answer goes to `out`, messages to
// `err`. `terminal`: `out` is a terminal, where JSON answers are pretty-printed (elsewhere they pass byte
// for byte, so that scripts read what the agent wrote). Returns the exit status (ClientOptions.h).
int runGuestWatch(std::vector<std::string> const& args, std::ostream& out, std::ostream& err, bool terminal = false);

}  // namespace Client
