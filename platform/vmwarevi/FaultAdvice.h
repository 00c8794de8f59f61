#pragma once

#include <string>

#include "platform/vmwarevi/Fault.h"

namespace VmwareVI {

// A failed connection or login as the operator reads it in the event log: the server's URL and, where the
// cause is a setting, which one to change and where the settings are described (`doc`). What the server
// or libcurl said stays, after the advice, so that a cut of a long text keeps the advice.
Fault connectFaultAdvised(Fault const& f, std::string const& url, char const* doc);
Fault loginFaultAdvised(Fault const& f, std::string const& username, std::string const& url, char const* doc);

}  // namespace VmwareVI
