/*
 * Turns an interface's counters into one line of text and reads such a line back. Writer and
 * reader both walk one table of names and member pointers, so their order and spelling agree. The
 * reader takes the text off piece by piece and gives up at the first mismatch, so blanks,
 * reordered counters or missing counters are refused.
 */
#include "platform/switch/IntfStatistics.h"

#include <sstream>

#include "platform/switch/Decimal.h"

namespace Interface {

namespace {

struct Counter {
  std::string_view name;
  Orb::U64 IntfStatistics::*field;
};

// The order here is the order in the text. A counter left out would be neither written nor
// restored, though the defaulted comparison would still see it.
constexpr Counter kCounters[] = {
    {"inOctets", &IntfStatistics::inOctets},
    {"inUcastPkts", &IntfStatistics::inUcastPkts},
    {"inMulticastPkts", &IntfStatistics::inMulticastPkts},
    {"inBroadcastPkts", &IntfStatistics::inBroadcastPkts},
    {"inDiscards", &IntfStatistics::inDiscards},
    {"inErrors", &IntfStatistics::inErrors},
    {"outOctets", &IntfStatistics::outOctets},
    {"outUcastPkts", &IntfStatistics::outUcastPkts},
    {"outMulticastPkts", &IntfStatistics::outMulticastPkts},
    {"outBroadcastPkts", &IntfStatistics::outBroadcastPkts},
    {"outDiscards", &IntfStatistics::outDiscards},
    {"outErrors", &IntfStatistics::outErrors},
};

constexpr std::string_view kOpen = "IntfStatistics(";
constexpr std::string_view kSeparator = ", ";

// Takes `prefix` off the front of `s`; false when `s` does not start with it.
bool consume(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

}  // namespace

Orb::String8 IntfStatistics::stringValue() const {
  std::ostringstream os;
  os << kOpen;
  // Empty for the first counter, so no separator follows the opening parenthesis.
  std::string_view sep;
  for (Counter const& c : kCounters) {
    os << sep << c.name << '=' << this->*c.field;
    sep = kSeparator;
  }
  os << ')';
  return os.str();
}

std::optional<IntfStatistics> IntfStatistics::parse(std::string_view text) {
  IntfStatistics stats;
  if (!consume(text, kOpen)) return std::nullopt;
  std::string_view sep;
  for (Counter const& c : kCounters) {
    if (!consume(text, sep) || !consume(text, c.name) || !consume(text, "=")) return std::nullopt;
    // With no digit after "=", this is empty and `decimal` refuses it, as it does a number beyond
    // 64 bits.
    std::string_view const number = text.substr(0, text.find_first_not_of("0123456789"));
    auto const value = SwitchText::decimal<Orb::U64>(number);
    if (!value) return std::nullopt;
    stats.*c.field = *value;
    text.remove_prefix(number.size());
    sep = kSeparator;
  }
  if (text != ")") return std::nullopt;
  return stats;
}

Orb::String8 valueToStrep(IntfStatistics const& stats) { return stats.stringValue(); }

std::ostream& operator<<(std::ostream& os, IntfStatistics const& stats) { return os << stats.stringValue(); }

}  // namespace Interface
