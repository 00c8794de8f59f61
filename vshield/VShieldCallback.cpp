#include "vshield/VShieldCallback.h"

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

VShieldCallback::Ptr VShieldCallback::VShieldCallbackIs(Orb::Name const& name, Orb::String8 const& commandType) {
  return Orb::validPtr(Ptr(new VShieldCallback(name, commandType)));
}

VShieldCallback::Ptr vShieldCallbackFactory(Orb::Name const& name, Orb::String8 const& commandType) {
  return VShieldCallback::VShieldCallbackIs(name, commandType);
}

// Until the VXLAN views exist, every command gets the empty answer of an unknown one.
void VShieldCallback::handleCommand(Orb::U32 socket, Orb::String8 command) {
  GW_TRACE(5, "virtual void GuestWatch::VShieldCallback::handleCommand(U32, Orb::String8) socket: "
                  << socket << " cmd: " << command);
  VmwareVI::closeSocket(socket);
}

}  // namespace GuestWatch
