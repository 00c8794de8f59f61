/*
 * Splits a debug command into a view and a name by fixed positions, then calls the session method
 * for that view. The prefix is checked first, because the parser relies on it without looking at
 * it again. The session's methods write their own answers; only the usage text is written here.
 */
#include "cli/ShowGuestWatchDebugCallback.h"

#include "cli/CommandPrefix.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// Used both for the check and for the option's position, so the two stay in step when the text
// changes.
constexpr std::string_view kPrefix = "show guestwatch debug";

// The text from `pos`, or empty when the text is shorter.
std::string_view from(std::string_view text, std::size_t pos) {
  // substr throws when the position lies past the end; a position equal to the size is allowed and
  // gives an empty text.
  return pos <= text.size() ? text.substr(pos) : std::string_view();
}

}  // namespace

// The names are copied into strings, so the result does not depend on the command text staying
// alive.
DebugCommand debugCommandOf(std::string_view command) {
  // The extra 1 skips the separator without checking what it is.
  std::string_view const option = from(command, kPrefix.size() + 1);
  // Only the start of the option is compared: "vmweb" is the VM view with the name "eb", and "vm"
  // alone has an empty name.
  if (option.starts_with("vm")) return {DebugCommand::View::vm, std::string(from(option, 3))};
  if (option.starts_with("esx")) return {DebugCommand::View::esx, std::string(from(option, 4))};
  if (option.starts_with("all")) return {DebugCommand::View::all, {}};
  return {};
}

void ShowGuestWatchDebugCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(8, "virtual void GuestWatch::ShowGuestWatchDebugCallback::handleCommand(U32, Orb::String)");
  if (!commandAccepted(socket, cmd, kPrefix)) return;
  DebugCommand const command = debugCommandOf(cmd.stringValue());
  GuestWatchSessSm::Ptr const session(guestWatchSessSm());
  switch (command.view) {
    case DebugCommand::View::vm:
      GW_TRACE(8, "loading debug info for vm '" << command.name << "'");
      session->doDebugVm(socket, command.name);
      return;
    case DebugCommand::View::esx:
      GW_TRACE(8, "loading debug info for esx '" << command.name << "'");
      session->doDebugEsx(socket, command.name);
      return;
    case DebugCommand::View::all:
      GW_TRACE(8, "loading debug info for all sessions");
      session->doDebugAll(socket);
      return;
    case DebugCommand::View::usage:
      GW_TRACE(8, "invalid command option");
      Agent::writeAll(socket, kDebugUsage);
      return;
  }
}

}  // namespace GuestWatch
