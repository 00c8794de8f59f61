#pragma once

#include <cstdlib>
#include <memory>

#include "cli/StatusAll.h"
#include "platform/orb/Dir.h"

namespace GuestWatch {

// A serialised document, released with free.
using JsonText = std::unique_ptr<char, decltype(&std::free)>;

// The show-all document of a snapshot: "_renderMode" ("detail" with a MAC filter) and "switches", each with
// its "intfs" and their hosts, switches, uplinks and VMs. `status` and `sessionConfig` are the session's.
JsonText showAllText(StatusAll const& snapshot, bool detail, Status::PtrConst const& status,
                     Orb::Ptr<Orb::Dir const> const& sessionConfig);

}  // namespace GuestWatch
