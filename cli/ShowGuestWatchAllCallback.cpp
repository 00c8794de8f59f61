/*
 * Serves the show-all command: checks the prefix, reads an optional MAC filter from the text and
 * hands socket and filter to the session, which writes the answer. The session must be set before
 * the first command arrives. A malformed address is answered with an error and never reaches the
 * session.
 */
#include "cli/ShowGuestWatchAllCallback.h"

#include <string>

#include "cli/CommandPrefix.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "platform/switch/Lan.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchAllCallback::guestWatchSessSmIs(Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm) {
  ShowGuestWatchCallback::guestWatchSessSmIs(guestWatchSessSm.ptr());
}

void ShowGuestWatchAllCallback::handleCommand(Orb::U32 socket, Orb::String8 command) {
  GW_TRACE(8, "virtual void GuestWatch::ShowGuestWatchAllCallback::handleCommand(U32, Orb::String) socket: "
                  << socket << " cmd: " << Orb::printable(command.stringValue()));
  if (!commandAccepted(socket, command, "show guestwatch all")) return;
  std::string const& text = command.stringValue();
  // Left as constructed when the command has no "mac", which doShowAll receives as no filter.
  Lan::EthAddr macFilter;
  // "mac", one separating character, the address to the end of the text.
  if (auto const pos = text.find("mac"); pos != std::string::npos) {
    // With "mac" at the very end, pos + 4 is one past the size and substr would throw, hence the
    // test. "macho" yields "o".
    std::string const taken = pos + 4 <= text.size() ? text.substr(pos + 4) : std::string();
    if (!macFilter.stringValueIs(taken)) {
      Agent::writeAll(socket, "% Not a MAC address: \"" + Orb::printable(taken) + "\"\n");
      return;
    }
    GW_TRACE(9, "MAC filter is " << macFilter);
  }
  // Holds a reference for the call, since the back pointer owns nothing.
  GuestWatchSessSm::Ptr const session(guestWatchSessSm());
  session->doShowAll(socket, macFilter);
}

void ShowGuestWatchAllCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& response) {
  GW_TRACE(8,
           "void GuestWatch::ShowGuestWatchAllCallback::handleResponse(const VmwareVI::WebServiceResponse::PtrConst&)"
               << " response: " << response->name());
}

}  // namespace GuestWatch
