/*
 * Creates an empty, named request for log messages through Orb::make.
 */
#include "platform/vmwarevi/LogMsgRequest.h"

#include "platform/orb/Make.h"

namespace VmwareVI {

LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name) { return Orb::make<LogMsgRequest>(name); }

}  // namespace VmwareVI
