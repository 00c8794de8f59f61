#include "cli/ShowGuestWatchVmCallback.h"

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

namespace {

// The member interface through which the port-channel sees the VM: the last segment holding it decides.
// Empty when none does.
std::string memberSeeing(IntfStatus const& portChannel, std::string const& vmRef) {
  // The search goes on through later segments after a hit, and each hit overwrites the result. An
  // entry without interfaces therefore clears a member found earlier.
  std::string member;
  for (auto segment = portChannel.portGroupSegmentIteratorConst(); segment; ++segment) {
    for (auto entry = segment->vmEntryIteratorConst(); entry; ++entry) {
      if (entry->vmRef() != vmRef) continue;
      auto const first = entry->intfIteratorConst();
      member = first ? first.key().stringValue() : std::string();
      GW_TRACE(7, "VM seen on " << member);
      // Leaves only the current segment: one entry per segment is enough.
      break;
    }
  }
  return member;
}

// "Switch : ", "Physical Intf: ", "Host: " and the column header; empty when the host is unknown.
std::string heading(VmwareVI::VI const& vi, VmwareVI::Vm const& vm, IntfStatus const& intf,
                    std::string const& intfName) {
  std::string const hostPath =
      vm.hostName().stringValue() + "/" + intf.switchName().stringValue() + "/" + intf.uplinkName().stringValue();
  GW_TRACE(7, "hostName: " << hostPath);
  GW_TRACE(7, "hostMoId: " << intf.hostRef());
  // An empty result makes the command end without writing a heading or asking for counters.
  if (intf.hostRef().empty()) return {};
  auto const host = vi.esxHost(intf.hostRef());
  if (!host) return {};
  // Stays empty when no physical NIC of the host has `intfName` as its peer; the heading is then
  // written with nothing after "Switch : ".
  std::string switchLabel;
  for (auto pnic = host->pnicIteratorConst(); pnic; ++pnic) {
    if (pnic->peerIntf() != intfName) continue;
    switchLabel = pnic->peerSysName().stringValue() + "(" + pnic->peerMgmtAddr().stringValue() + ")";
    break;
  }
  return "Switch : " + switchLabel + "\nPhysical Intf: " + intfName + "\nHost: " + hostPath + "\n" + vmCounterHeading();
}

}  // namespace

void ShowGuestWatchVmCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(5, "virtual void GuestWatch::ShowGuestWatchVmCallback::handleCommand(U32, Orb::String) socket: "
                  << socket << " cmd: " << Orb::printable(cmd.stringValue()));
  if (!commandAccepted(socket, cmd, "show guestwatch vm")) return;
  if (cmd.stringValue().ends_with("vnic counters")) return handleVnicCounters(socket, cmd);
  vnicCountersRefuse(socket, kVmCountersUsage);
}

void ShowGuestWatchVmCallback::handleVnicCounters(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(5, "void GuestWatch::ShowGuestWatchVmCallback::handleVnicCounters(U32, Orb::String) socket: "
                  << socket << " command: " << Orb::printable(cmd.stringValue()));
  auto const pieces = vmCounterPieces(cmd.stringValue());
  if (!pieces) return vnicCountersRefuse(socket, kVmCountersUsage);
  GW_TRACE(6, "vmRef: " << Orb::printable(pieces->vmRef));
  GW_TRACE(6, "intfName: " << Orb::printable(pieces->intf));
  GW_TRACE(6, "displayHeader : " << Orb::printable(pieces->displayHeader));
  GW_TRACE(6, "vnicName: " << Orb::printable(pieces->vnicLabel));
  GuestWatchSessSm::Ptr const session(guestWatchSessSm());
  auto const status = session->status();
  auto const vi = session->vi();
  auto const vm = vi->vm(pieces->vmRef);
  if (!vm) return vnicCountersGiveUp(socket);
  std::string intfName = pieces->intf;
  if (intfName.starts_with("Port-Channel")) {
    GW_TRACE(6, "Interface is a LAG");
    auto const portChannel = status->intfStatus(intfName);
    if (!portChannel) return vnicCountersGiveUp(socket);
    intfName = memberSeeing(*portChannel, pieces->vmRef);
    if (intfName.empty()) return vnicCountersGiveUp(socket);
  }
  auto const intf = status->intfStatus(intfName);
  if (pieces->displayHeader == "True") {
    std::string const text = intf ? heading(*vi, *vm, *intf, pieces->intf) : std::string();
    if (text.empty()) return vnicCountersGiveUp(socket);
    Agent::writeAll(socket, text);
  }
  auto const request = VmwareVI::refreshDvPortRequestFactory("RefreshDvPortRequest");
  for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
    if (vnic->switchId().empty() || vnic->portKey().empty() || vnic->label() != pieces->vnicLabel) continue;
    GW_TRACE(7, "Vnic switchId: " << vnic->switchId());
    GW_TRACE(7, "Vnic portKey: " << vnic->portKey());
    vnicCounterLabelIs(vnicCounterLabelKey(socket, pieces->vmRef, vnic->portKey().stringValue()),
                       {vm->vmName().stringValue(), vnic->label().stringValue()});
    Orb::U32 const port = vnicPortNumber(vnic->portKey());
    GW_TRACE(7, "Adding port to request: " << port);
    request->dvPortEnq(port);
    break;
  }
  if (request->dvPorts() == 0 || !intf) return vnicCountersGiveUp(socket);
  auto const dvs = dvsWithUuid(*vi, intf->switchId());
  if (!dvs) return vnicCountersGiveUp(socket);
  request->vmIs(pieces->vmRef);
  vnicCountersAsk(*session, request, socket, "ShowGuestWatchVmCallback", *dvs);
}

void ShowGuestWatchVmCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& requestResp) {
  GW_TRACE(5, "void GuestWatch::ShowGuestWatchVmCallback::handleResponse(const VmwareVI::WebServiceResponse::PtrConst&)"
                  << " response: " << requestResp->name());
  vnicCountersAnswer(requestResp, vmCounterTable);
}

}  // namespace GuestWatch
