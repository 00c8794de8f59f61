/*
 * Routes a CLI command's text to one of two views, or to an empty answer if it matches neither.
 * The pool command is matched by its prefix and what follows becomes the pool name, while the VM
 * command must match whole, so a trailing blank makes it unknown.
 */
#include "vshield/VShieldCallback.h"

#include <string_view>

#include "platform/orb/Exception.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "vshield/CliAnswer.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {
constexpr std::string_view kPoolCommand = "show guestwatch vxlan segment pool";
constexpr std::string_view kVmCommand = "show guestwatch vxlan vm";
}  // namespace

VShieldCallback::Ptr VShieldCallback::VShieldCallbackIs(Orb::Name const& name, Orb::String8 const& commandType) {
  return Orb::validPtr(Ptr(new VShieldCallback(name, commandType)));
}

VShieldCallback::Ptr vShieldCallbackFactory(Orb::Name const& name, Orb::String8 const& commandType) {
  return VShieldCallback::VShieldCallbackIs(name, commandType);
}

void VShieldCallback::handleCommand(Orb::U32 socket, Orb::String8 command) {
  GW_TRACE(5, "virtual void GuestWatch::VShieldCallback::handleCommand(U32, Orb::String8) socket: "
                  << socket << " cmd: " << Orb::printable(command.stringValue()));
  std::string const& text = command.stringValue();
  if (text.starts_with(kPoolCommand)) {
    // The character after the prefix is taken for the separating blank, whatever it is.
    std::size_t const skip = kPoolCommand.size() + 1;
    // The prefix has 34 characters, so skip is 35. The size test matters for the bare prefix,
    // where substr(35) on 34 characters would throw; "poolXY" yields "Y".
    handleShowGuestWatchVxlanSegmentPoolDetail(socket, text.size() > skip ? text.substr(skip) : std::string());
  } else if (text == kVmCommand) {
    handleShowGuestWatchVxlanVm(socket);
  } else {
    answerAndClose(socket, "");
  }
}

}  // namespace GuestWatch
