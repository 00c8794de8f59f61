#pragma once

#include <string>

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace GuestWatch {

class GuestWatchSessSm;

// What the two vNIC counters commands share on their way to vCenter and back.

// Ends a command that asks nothing: its labels go and the socket is closed.
void vnicCountersGiveUp(Orb::U32 socket);
// Writes the usage and ends the command.
void vnicCountersRefuse(Orb::U32 socket, char const* usage);

// The port number of a port key, as strtol reads it in base 10.
Orb::U32 vnicPortNumber(Orb::String8 const& portKey);

// The distributed switch whose uuid is `switchId`; null when none (or the id is empty).
VmwareVI::DVS::PtrConst dvsWithUuid(VmwareVI::VI const& vi, Orb::String8 const& switchId);

// Completes the request and queues it on the session's vCenter thread; the socket stays open for the
// answer.
void vnicCountersAsk(GuestWatchSessSm const& session, VmwareVI::RefreshDvPortRequest::Ptr const& request,
                     Orb::U32 socket, char const* targetCallback, VmwareVI::DVS const& dvs);

// Writes the answer to the socket the answer carries and closes it: the table for counters, the reason for
// a failure, nothing for any other kind.
void vnicCountersAnswer(Orb::Ptr<VmwareVI::WebServiceResponse const> const& answer,
                        std::string (*table)(VmwareVI::FetchDvPortResponse const&));

}  // namespace GuestWatch
