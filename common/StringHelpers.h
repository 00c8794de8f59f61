#pragma once

#include <cstdint>
#include <string>

namespace GuestWatch {

// "--" for an empty cell, the text itself otherwise.
std::string formatDisplay(std::string const& text);

// Decimal digits of the integer part of a value, sign and fraction not counted; at least 1.
// Exact for every value a 64-bit counter converts to; NaN and infinities count as their 3-letter texts.
int numberOfDigits(double value);
// Decimal digits of a counter, exact for every value (the double form rounds above 2^53).
int numberOfDigits(std::uint64_t value);

}  // namespace GuestWatch
