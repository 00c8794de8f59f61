/*
 * Carries a vNIC counters command from its request to its end. Asking completes the request and
 * queues it, leaving socket and labels in place; the answer is turned into text, written, and then
 * both are released. Refusals, failed lookups and answers all end in the same function, so a
 * command's labels go whenever its socket is closed here.
 */
#include "cli/VnicCounterRequest.h"

#include <cstdlib>

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

// The labels go first: once closed, the socket number can be reused for another connection, whose
// labels this would then delete.
void vnicCountersGiveUp(Orb::U32 socket) {
  vnicCounterLabelsDel(socket);
  VmwareVI::closeSocket(socket);
}

void vnicCountersRefuse(Orb::U32 socket, char const* usage) {
  Agent::writeAll(socket, usage);
  vnicCountersGiveUp(socket);
}

Orb::U32 vnicPortNumber(Orb::String8 const& portKey) {
  // Text after the digits is ignored, so "12x" gives 12; a key that does not start with a number
  // gives 0.
  return static_cast<Orb::U32>(std::strtol(portKey.stringValue().c_str(), nullptr, 10));
}

VmwareVI::DVS::PtrConst dvsWithUuid(VmwareVI::VI const& vi, Orb::String8 const& switchId) {
  GW_TRACE(6, "DVS UUID: " << switchId);
  // Keeps an empty id from matching a switch whose uuid is empty too.
  if (switchId.empty()) return {};
  for (auto it = vi.dvsIteratorConst(); it; ++it) {
    if (it->uuId() != switchId) continue;
    GW_TRACE(7, it->uuId() << " <> " << it->name());
    return it.ptr();
  }
  return {};
}

void vnicCountersAsk(GuestWatchSessSm const& session, VmwareVI::RefreshDvPortRequest::Ptr const& request,
                     Orb::U32 socket, char const* targetCallback, VmwareVI::DVS const& dvs) {
  request->socketIs(socket);
  request->targetCallbackIs(targetCallback);
  request->dvsMoIdIs(dvs.name().stringValue());
  // The request is filled in before it is queued for the other thread. Without a thread no answer
  // would come, so the command ends here.
  if (!session.soapThread()) return vnicCountersGiveUp(socket);
  session.soapThread()->addWebServiceRequest(request);
}

void vnicCountersAnswer(Orb::Ptr<VmwareVI::WebServiceResponse const> const& answer,
                        std::string (*table)(VmwareVI::FetchDvPortResponse const&)) {
  Orb::U32 const socket = answer->socket();
  std::string text;
  if (auto const* counters = dynamic_cast<VmwareVI::FetchDvPortResponse const*>(answer.ptr()))
    text = table(*counters);
  else if (auto const* failed = dynamic_cast<VmwareVI::RequestFailedResponse const*>(answer.ptr()))
    text = "% No counters from vCenter: " + failed->reason().stringValue() + "\n";
  // The text can be empty, for example a VM table without ports. It is built before the labels are
  // deleted, because the table reads them.
  if (!text.empty()) Agent::writeAll(socket, text);
  vnicCountersGiveUp(socket);
}

}  // namespace GuestWatch
