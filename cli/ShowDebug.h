#pragma once

#include "cli/JsonBuilder.h"
#include "cli/ShowAll.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// The whole-inventory debug document into the empty `root`: "name" ("vi"), "objType", the inventory's own
// values, then its twelve collections and text maps (the pending vCenter answers are left out).
void populateViJson(JsonBuilder& root, VmwareVI::VI const& vi);
// That document serialised; its builders are gone by the time it is returned, so the text alone is held.
JsonText debugAllText(VmwareVI::VI const& vi);

}  // namespace GuestWatch
