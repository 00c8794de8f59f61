#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Client {

// The whole of guestwatch: `args` without the program name; the answer goes to `out`, messages to
// `err`. Returns the exit status (ClientOptions.h).
int runGuestWatch(std::vector<std::string> const& args, std::ostream& out, std::ostream& err);

}  // namespace Client
