/*
 * Builds errors and turns them into text; describe starts from kindName and adds what the kind
 * calls for.
 */
#include "platform/vmwarevi/wire/VimError.h"

namespace VmwareVI {

std::string_view kindName(VimError::Kind kind) {
  switch (kind) {
    case VimError::Kind::cannotConnect:
      return "cannot connect";
    case VimError::Kind::tlsFailure:
      return "TLS failure";
    case VimError::Kind::timeOut:
      return "time-out";
    case VimError::Kind::httpStatus:
      return "HTTP error";
    case VimError::Kind::answerTooLarge:
      return "answer too large";
    case VimError::Kind::badAnswer:
      return "bad answer";
    case VimError::Kind::fault:
      return "fault";
    case VimError::Kind::transport:
      return "transfer failed";
    case VimError::Kind::cancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enum. Without a default label, compilers can warn when a
  // new kind lacks its case.
  return "unknown";
}

VimError badAnswer(std::string message) {
  VimError error;
  error.kind = VimError::Kind::badAnswer;
  error.message = std::move(message);
  return error;
}

// Status 503 without a message gives "HTTP error 503"; an InvalidLogin fault with the message
// "Denied" gives "fault InvalidLogin: Denied".
std::string describe(VimError const& error) {
  std::string text(kindName(error.kind));
  if (error.kind == VimError::Kind::httpStatus) text += " " + std::to_string(error.httpStatus);
  if (error.kind == VimError::Kind::fault) text += " " + error.fault.type;
  if (!error.message.empty()) text += ": " + error.message;
  return text;
}

}  // namespace VmwareVI
