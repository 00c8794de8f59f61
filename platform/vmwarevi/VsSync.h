#pragma once

#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/vmwarevi/VsData.h"

namespace VmwareVI {

// Makes each collection of `vs` that the configuration holds match it, entry by entry, as the inventory
// is synchronised (entries that went first; new ones entered empty, then filled). Loop thread.
void syncVs(VS& vs, Data::VsConfiguration const& configuration);

}  // namespace VmwareVI
