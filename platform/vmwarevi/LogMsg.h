#pragma once

#include <ostream>

#include "platform/orb/Types.h"

namespace VmwareVI {

// One message for vCenter's event list: the object it is about (a reference vCenter does not know, such
// as "xxx", logs it against the inventory's root), its text, and whether it is a warning.
struct LogMsg {
  LogMsg(Orb::String8 ref, Orb::String8 message, bool isWarning)
      : objectRef(std::move(ref)), text(std::move(message)), warning(isWarning) {}

  Orb::String8 objectRef;
  Orb::String8 text;
  bool warning;

  friend bool operator==(LogMsg const&, LogMsg const&) = default;
};

// "objectRef: text", with " (warning)" for a warning; the form of the request's dump.
std::ostream& operator<<(std::ostream& os, LogMsg const& msg);

}  // namespace VmwareVI
