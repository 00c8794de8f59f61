/*
 * Checks the escaping against a table of inputs and their exact outputs.
 */
#include "platform/orb/Printable.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableTest, OnlyPrintableAsciiPassesUnchanged) {
  using namespace std::string_literals;
  struct Case {
    // A string with its own length, so the input with an embedded NUL keeps all three bytes.
    std::string in;
    std::string out;
  } const cases[] = {
      {"show guestwatch vm web-1 %s ~", "show guestwatch vm web-1 %s ~"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"a\0b"s, "a\\x00b"},
      {"line\r\nforged", "line\\x0d\\x0aforged"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"caf\xc3\xa9 \x9b", "caf\\xc3\\xa9 \\x9b"},
      // Otherwise "\x1b" typed by a client would read like an escaped byte.
      {"back\\x1b", "back\\\\x1b"},
      {"", ""},
  };
  // The expected text labels a failure, being printable itself.
  for (auto const& c : cases) EXPECT_EQ(Orb::printable(c.in), c.out) << c.out;
}

}  // namespace
