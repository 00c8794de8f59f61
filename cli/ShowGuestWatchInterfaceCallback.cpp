#include "cli/ShowGuestWatchInterfaceCallback.h"

#include "cli/CommandPrefix.h"
#include "cli/VnicCounterCommand.h"
#include "cli/VnicCounterRequest.h"
#include "cli/VnicCounterTable.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Factories.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchInterfaceCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(8, "virtual void GuestWatch::ShowGuestWatchInterfaceCallback::handleCommand(U32, Orb::String) socket: "
                  << socket << " cmd: " << Orb::printable(cmd.stringValue()));
  if (!commandAccepted(socket, cmd, "show guestwatch interface")) return;
  if (cmd.stringValue().ends_with("vnic counters")) return handleVnicCounters(socket, cmd);
  if (cmd.stringValue().ends_with("vnic summary")) return handleVnicSummary(socket, cmd);
  vnicCountersRefuse(socket, kInterfaceCountersUsage);
}

void ShowGuestWatchInterfaceCallback::handleVnicCounters(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(5, "void GuestWatch::ShowGuestWatchInterfaceCallback::handleVnicCounters(U32, Orb::String) socket: "
                  << socket << " command: " << Orb::printable(cmd.stringValue()));
  InterfaceCounterPieces const pieces = interfaceCounterPieces(cmd.stringValue());
  GW_TRACE(6, "Interface: " << Orb::printable(pieces.intf));
  GW_TRACE(6, "Port-Channel: " << Orb::printable(pieces.portChannel));
  GuestWatchSessSm::Ptr const session(guestWatchSessSm());
  auto const status = session->status();
  auto const vi = session->vi();
  auto const intf = status->intfStatus(pieces.intf);
  if (!intf) return vnicCountersGiveUp(socket);
  auto source = intf;
  if (!intf->lagName().empty()) {
    GW_TRACE(6, "Interface belongs to : " << intf->lagName());
    source = status->intfStatus(intf->lagName());
    if (!source) return vnicCountersGiveUp(socket);
  }
  auto const request = VmwareVI::refreshDvPortRequestFactory("RefreshDvPortRequest");
  for (auto segment = source->portGroupSegmentIteratorConst(); segment; ++segment) {
    for (auto entry = segment->vmEntryIteratorConst(); entry; ++entry) {
      auto const vm = vi->vm(entry->vmRef());
      if (!vm) continue;
      Orb::String8 const mac = entry.key().stringValue();
      for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
        if (vnic->macAddress() != mac || vnic->portKey().empty()) continue;
        Orb::U32 const port = vnicPortNumber(vnic->portKey());
        GW_TRACE(7, "Adding port to request: " << port);
        request->dvPortEnq(port);
        vnicCounterLabelIs(vnicCounterLabelKey(socket, pieces.intf, vnic->portKey().stringValue()),
                           {vm->vmName().stringValue(), vnic->label().stringValue()});
      }
    }
  }
  if (request->dvPorts() == 0) return vnicCountersGiveUp(socket);
  auto const dvs = dvsWithUuid(*vi, intf->switchId());
  if (!dvs) return vnicCountersGiveUp(socket);
  std::string heading;
  if (pieces.portChannel != "None") heading += Orb::printable(pieces.portChannel) + "\n";
  heading += "Physical Intf: " + pieces.intf + "\n";
  heading += "Host: " + intf->hostName().stringValue() + "/" + intf->switchName().stringValue() + "/" +
             intf->uplinkName().stringValue() + "\n";
  Agent::writeAll(socket, heading);
  request->intfIs(pieces.intf);
  vnicCountersAsk(*session, request, socket, "ShowGuestWatchInterfaceCallback", *dvs);
}

void ShowGuestWatchInterfaceCallback::handleVnicSummary(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(8, "void GuestWatch::ShowGuestWatchInterfaceCallback::handleVnicSummary(U32, Orb::String) socket: "
                  << socket << " command: " << Orb::printable(cmd.stringValue()));
  Agent::writeAll(socket, "TBD");
}

void ShowGuestWatchInterfaceCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& requestResp) {
  GW_TRACE(
      8,
      "void GuestWatch::ShowGuestWatchInterfaceCallback::handleResponse(const VmwareVI::WebServiceResponse::PtrConst&)"
          << " response: " << requestResp->name());
  vnicCountersAnswer(requestResp, interfaceCounterTable);
}

}  // namespace GuestWatch
