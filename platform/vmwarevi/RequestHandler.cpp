#include "platform/vmwarevi/RequestHandler.h"

namespace VmwareVI {

bool RequestHandler::coalesces(WebServiceRequest const&, WebServiceRequest const&) const { return false; }

bool RequestHandler::yields(WebServiceRequest const&) const { return false; }

}  // namespace VmwareVI
