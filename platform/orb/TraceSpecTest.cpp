/*
 * Runs the settings parser and its warnings over tables of texts. Each case compares the whole map
 * or the whole list, so that an extra entry fails just as a lacking one does.
 */
#include <gtest/gtest.h>

#include "platform/orb/TraceSpec.h"

namespace {

using Orb::TraceLevels;
using Orb::TraceSpec;

struct Case {
  char const* text;
  TraceSpec expected;
};

// Level n is bit n, so 1-2 expects 0x2 | 0x4 = 0x6. The last case shows that a malformed item
// drops out alone: level 4 of the same facility still counts.
TEST(TraceSpecTest, ParsesFacilitiesAndLevels) {
  Case const cases[] = {
      {"GuestWatch/0-6", {{"GuestWatch", 0x7f}}},
      {"GuestWatch/8", {{"GuestWatch", 0x100}}},
      {"GuestWatch/0-9", {{"GuestWatch", 0x3ff}}},
      {"GuestWatch", {{"GuestWatch", 0x3ff}}},
      {"GuestWatch/3-3", {{"GuestWatch", 0x8}}},
      {"GuestWatch/0-2,GuestWatch/8", {{"GuestWatch", 0x107}}},
      {" GuestWatch / 5 , Other/1-2 ", {{"GuestWatch", 0x20}, {"Other", 0x6}}},
      {"", {}},
      {",,", {}},
      {"GuestWatch/", {}},
      {"GuestWatch/10", {}},
      {"GuestWatch/6-2", {}},
      {"GuestWatch/x", {}},
      {"GuestWatch/1-", {}},
      {"/3", {}},
      {"GuestWatch/12,GuestWatch/4", {{"GuestWatch", 0x10}}},
  };
  for (auto const& c : cases) EXPECT_EQ(Orb::parseTraceSpec(c.text), c.expected) << '"' << c.text << '"';
}

// Facility names are compared with their case, and the warnings come in the order of the items,
// quoting them without the spaces around them.
TEST(TraceSpecTest, WarnsOfWhatTurnsNoTraceOn) {
  struct Warned {
    char const* text;
    std::vector<std::string> warnings;
  } const cases[] = {
      {"GuestWatch/0-6", {}},
      {"", {}},
      {"GuestWatch,,", {}},
      {"Guestwatch/0-6", {"unknown facility \"Guestwatch\""}},
      {"GuestWatch/10, Vmware",
       {"\"GuestWatch/10\" is no FACILITY/LEVELS item (levels 0-9, e.g. 0-6)", "unknown facility \"Vmware\""}},
      {"/3", {"\"/3\" is no FACILITY/LEVELS item (levels 0-9, e.g. 0-6)"}},
  };
  for (auto const& c : cases) EXPECT_EQ(Orb::traceSpecWarnings(c.text, {"GuestWatch"}), c.warnings) << c.text;
}

}  // namespace
