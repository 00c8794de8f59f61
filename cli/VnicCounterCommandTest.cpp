/*
 * Pins the exact pieces that both command parsers return, including what they make of short,
 * doubled or misplaced words. Each test runs a table of command texts through one parser and
 * prints the text when a comparison fails.
 */
#include "cli/VnicCounterCommand.h"

#include <gtest/gtest.h>

namespace GuestWatch {
namespace {

// The odd rows follow from the fixed offset of 26. Two blanks after "interface" make the first
// piece empty and move "Ethernet1" to the second. With "interfacevnic counters" the suffix starts
// at 25, inside the gap, so the pieces run to the end and begin one letter late, at "nic".
TEST(VnicCounterCommand, InterfacePieces) {
  struct Case {
    char const* command;
    InterfaceCounterPieces pieces;
  } const cases[] = {
      {"show guestwatch interface Ethernet1 None vnic counters", {"Ethernet1", "None"}},
      {"show guestwatch interface Ethernet1 Port-Channel5 vnic counters", {"Ethernet1", "Port-Channel5"}},
      {"show guestwatch interface Ethernet1 vnic counters", {"Ethernet1", "Ethernet1"}},
      {"show guestwatch interface Ethernet1 None extra words vnic counters", {"Ethernet1", "None"}},
      {"show guestwatch interface  Ethernet1 None vnic counters", {"", "Ethernet1"}},
      {"show guestwatch interface vnic counters", {"vnic", "counters"}},
      {"show guestwatch interfacevnic counters", {"nic", "counters"}},
      {"show guestwatch interface", {"", ""}},
      {"show guestwatch interface ", {"", ""}},
  };
  for (auto const& c : cases) EXPECT_EQ(interfaceCounterPieces(c.command), c.pieces) << c.command;
}

// The flag is not checked by the parser, so "true" passes through unchanged. Two blanks before the
// suffix leave an empty label, which is accepted, while one blank leaves no label at all and gives
// nullopt. When the VM reference itself contains "vnic counters", the cut falls before the closing
// quote, so the command is malformed.
TEST(VnicCounterCommand, VmPiecesOrMalformed) {
  struct Case {
    char const* command;
    std::optional<VmCounterPieces> pieces;
  } const cases[] = {
      {R"(show guestwatch vm "vm-1" Ethernet1 True Network adapter 1 vnic counters)",
       VmCounterPieces{"vm-1", "Ethernet1", "True", "Network adapter 1"}},
      {R"(show guestwatch vm "vm-1" Port-Channel5 False nic vnic counters)",
       VmCounterPieces{"vm-1", "Port-Channel5", "False", "nic"}},
      {R"(show guestwatch vm "vm-1" Ethernet1 true  vnic counters)", VmCounterPieces{"vm-1", "Ethernet1", "true", ""}},
      // The first "vnic counters" ends the pieces, inside the label too.
      {R"(show guestwatch vm "vm-1" E1 True a vnic counters b vnic counters)",
       VmCounterPieces{"vm-1", "E1", "True", "a"}},
      {R"(show guestwatch vm "vm vnic counters" E1 True nic vnic counters)", std::nullopt},
      {R"(show guestwatch vm "vnic counters" E1 True nic vnic counters)", std::nullopt},
      {R"(show guestwatch vm "vm-1" E1 True vnic counters)", std::nullopt},
      {R"(show guestwatch vm "vm-1" E1 vnic counters)", std::nullopt},
      {R"(show guestwatch vm "vm-1"vnic counters)", std::nullopt},
      {"show guestwatch vm vm-1 E1 True nic vnic counters", std::nullopt},
      {"show guestwatch vm vnic counters", std::nullopt},
      {"show guestwatch vmvnic counters", std::nullopt},
      {"show guestwatch vm", std::nullopt},
      {R"(show guestwatch vm "vm-1" E1 True nic)", std::nullopt},
  };
  for (auto const& c : cases) EXPECT_EQ(vmCounterPieces(c.command), c.pieces) << c.command;
}

}  // namespace
}  // namespace GuestWatch
