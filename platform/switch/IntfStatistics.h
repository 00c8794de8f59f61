#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "platform/orb/Types.h"

namespace Interface {

// The counter block of one interface, as the interface statistics report it.
struct IntfStatistics {
  Orb::U64 inOctets = 0;
  Orb::U64 inUcastPkts = 0;
  Orb::U64 inMulticastPkts = 0;
  Orb::U64 inBroadcastPkts = 0;
  Orb::U64 inDiscards = 0;
  Orb::U64 inErrors = 0;
  Orb::U64 outOctets = 0;
  Orb::U64 outUcastPkts = 0;
  Orb::U64 outMulticastPkts = 0;
  Orb::U64 outBroadcastPkts = 0;
  Orb::U64 outDiscards = 0;
  Orb::U64 outErrors = 0;

  // Every counter as "name=value", in the order above, joined by ", " within "IntfStatistics(...)".
  Orb::String8 stringValue() const;
  // Reads that text back (the generic state load does); empty for any other text.
  static std::optional<IntfStatistics> parse(std::string_view text);

  friend bool operator==(IntfStatistics const&, IntfStatistics const&) = default;
};

// The text form of the counters in messages and debug output: the same as `stringValue()`.
Orb::String8 valueToStrep(IntfStatistics const& stats);

std::ostream& operator<<(std::ostream& os, IntfStatistics const& stats);

}  // namespace Interface
