#pragma once

#include <string>
#include <string_view>

namespace Orb {

// Text from outside made safe to echo into a terminal or a log line: printable ASCII stays, a
// backslash is doubled and every other byte (controls, escapes, NUL, bytes of 0x80 and above) becomes
// "\xHH".
std::string printable(std::string_view text);

}  // namespace Orb
