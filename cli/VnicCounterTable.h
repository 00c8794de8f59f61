#pragma once

#include <string>

#include "platform/vmwarevi/VmwareViRequests.h"

// The tables of the vNIC counters commands, each built as one text. Row labels come from the session's
// vnicCounterLabels under the answer's socket and owner (interface or VM reference).
namespace GuestWatch {

// The column header, a row per port with its share of the interface's packets, and the summary row.
std::string interfaceCounterTable(VmwareVI::FetchDvPortResponse const& answer);

// The column header of the VM table, which the command writes before it asks.
std::string vmCounterHeading();
// A row per port, no header.
std::string vmCounterTable(VmwareVI::FetchDvPortResponse const& answer);

}  // namespace GuestWatch
