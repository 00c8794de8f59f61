#pragma once

#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/VmwareViInventory.h"

// The one place where what a backend read becomes inventory changes, as vCenter's own client fills it:
// a new record is entered empty under its key (notified), then each field is set by its mutator (each
// notified when it changes); an object that goes is removed before any other takes its key. Loop thread.
namespace VmwareVI {

// Makes `vi` hold exactly the inventory: what is not in it is removed, the rest entered or updated.
// Costs the size of the inventory; an update costs the size of its object only.
void syncInventory(VI& vi, Data::Inventory const& inventory);

// Applies changes in their order.
void applyUpdates(VI& vi, Data::Updates const& updates);

}  // namespace VmwareVI
