#pragma once

#include <string>

#include "cli/JsonBuilder.h"
#include "cli/ShowAll.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// The whole-inventory debug document ("show guestwatch debug all"), written out at once.
std::string debugAllText(VmwareVI::VI const& vi);

}  // namespace GuestWatch
