/*
 * Checks the routing table with one list of commands, both routed and refused. The refused ones
 * show that a longer word, missing words, a leading or doubled blank, a capital letter and empty
 * text all prevent a match.
 */
#include "platform/cmdreq/CommandRoutes.h"

#include <gtest/gtest.h>

namespace Agent {
namespace {

TEST(CommandRoutesTest, CommandWordsPickAgentAndCommandType) {
  struct Case {
    char const* command;
    char const* commandType;  // null: no route
  } const cases[] = {
      {"show guestwatch all", "ShowGuestWatchAllCallback"},
      {"show guestwatch all 00:50:56:aa:bb:cc", "ShowGuestWatchAllCallback"},
      {"show guestwatch interface Ethernet1 vnic counters", "ShowGuestWatchInterfaceCallback"},
      {"show guestwatch vm web-1 vnic counters", "ShowGuestWatchVmCallback"},
      {"show guestwatch debug esx host-9", "ShowGuestWatchDebugCallback"},
      {"show guestwatch vxlan segment pool tz-1", "VShieldCallback"},
      {"show guestwatch vxlan", "VShieldCallback"},
      {"show guestwatch vmx", nullptr},
      {"show guestwatch", nullptr},
      {" show guestwatch all", nullptr},
      {"Show guestwatch all", nullptr},
      {"show  guestwatch all", nullptr},
      {"", nullptr},
  };
  for (auto const& c : cases) {
    auto const route = commandRoute(c.command);
    // Null cases end here, as there is no route to dereference and no command type to compare.
    if (!c.commandType) {
      EXPECT_FALSE(route) << c.command;
      continue;
    }
    ASSERT_TRUE(route) << c.command;
    // Compares agent and type together; the command is printed because all cases share this line.
    EXPECT_EQ(*route, (CommandRoute{"GuestWatch", c.commandType})) << c.command;
  }
}

}  // namespace
}  // namespace Agent
