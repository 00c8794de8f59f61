#pragma once

#include <span>
#include <string_view>

#include "platform/vmwarevi/soap/InventoryState.h"
#include "platform/vmwarevi/soap/VimTypes.h"

// vMotion as vCenter logs it: the events of a move starting, landing or failing, and what each of them
// makes of the VM's record.
namespace VmwareVI::Soap {

// The event types the event collector asks for.
std::span<std::string_view const> vmMoveEventTypes();

// Writes what the event says of the VM's move into the VM; false (the VM untouched) for an event of
// another type.
bool moveIs(InventoryState::Vm& vm, VmMoveEvent const& event);

}  // namespace VmwareVI::Soap
