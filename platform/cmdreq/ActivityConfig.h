#pragma once

#include "platform/orb/Ptr.h"

namespace Orb {

// A state machine's share of the activity loop's settings. Every machine here runs on the one loop, so
// it carries nothing yet; machines accept an empty one.
class ActivityConfig : public PtrInterface {};

}  // namespace Orb
