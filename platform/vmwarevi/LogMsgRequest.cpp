#include "platform/vmwarevi/LogMsgRequest.h"

#include "platform/vmwarevi/Make.h"

namespace VmwareVI {

LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name) { return make<LogMsgRequest>(name); }

}  // namespace VmwareVI
