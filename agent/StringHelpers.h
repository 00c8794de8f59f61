#pragma once

#include <cstdint>
#include <string>

namespace GuestWatch {

// Byte-wise, case-sensitive tests used to recognise command words.
bool startsWith(std::string const& text, std::string const& prefix);
bool endsWith(std::string const& text, std::string const& suffix);

// "--" for an empty cell, the text itself otherwise.
std::string formatDisplay(std::string const& text);

// Decimal digits of the integer part of a value, sign and fraction not counted; at least 1.
// Exact for every value a 64-bit counter converts to; NaN and infinities count as their 3-letter texts.
int numberOfDigits(double value);
// Decimal digits of a counter, exact for every value (the double form rounds above 2^53).
int numberOfDigits(std::uint64_t value);

// Decimal text of a value, as a default-formatted stream writes it.
std::string toString(int value);

}  // namespace GuestWatch
