/*
 * Prepares text for aligned output: cellText makes a value printable, naturalLess orders names
 * with digit runs as numbers, and Table lays its rows out in columns. Widths are counted in
 * characters, not bytes, which suits the UTF-8 that cellText lets through. text() measures the
 * rows in a first pass and pads them in a second.
 */
#include "client/TableText.h"

#include <algorithm>
#include <cctype>

namespace Client {

namespace {

// The length of the UTF-8 sequence at `text[i]`, or 0 when none starts there (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8Length(std::string_view text, std::size_t i) {
  auto const at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char const c = at(0);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // The size test must come first: it keeps at(1) inside the text when a sequence is cut short.
  if (i + n > text.size() || at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(k) < 0x80 || at(k) > 0xbf) return 0;
  return n;
}

}  // namespace

std::string cellText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto const byte = static_cast<unsigned char>(text[i]);
    // Doubled so that escapes stay unambiguous: a tab gives \x09, while the four typed characters
    // \x09 give \\x09.
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += text[i];
    } else if (std::size_t const n = byte >= 0x80 ? utf8Length(text, i) : 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
    ++i;
  }
  return out;
}

std::size_t displayWidth(std::string_view cell) {
  // Continuation bytes do not start a character.
  return static_cast<std::size_t>(
      std::count_if(cell.begin(), cell.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

bool naturalLess(std::string_view a, std::string_view b) {
  auto const digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t const si = i, sj = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      std::string_view x = a.substr(si, i - si), y = b.substr(sj, j - sj);
      // Leading zeros do not make a number larger.
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      // A run of zeros has no other digit: the search gives npos, min cuts that to the size, and
      // the empty run ranks below "1".
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      // Without leading zeros the longer run is the larger number, so 9 before 10 needs no
      // conversion and a long run cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // The name that ends first is the smaller one.
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;  // equal as numbers ("Eth01", "Eth1"): the bytes decide
}

std::string Table::text() const {
  std::vector<std::size_t> widths;
  for (auto const& row : rows_) {
    // A heading has no columns, so a long one must not widen the first.
    if (heading(row)) continue;
    if (widths.size() < row.size()) widths.resize(row.size());
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
  }
  std::string out;
  for (auto const& row : rows_) {
    if (heading(row)) {
      out += row[0] + "\n";
      continue;
    }
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // widths[c] is at least this cell's width, so the unsigned subtraction cannot wrap.
      if (c + 1 < row.size()) line.append(widths[c] - displayWidth(row[c]) + 2, ' ');
    }
    // Drops the padding left before empty last cells. For a blank line the search gives npos, and
    // npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

}  // namespace Client
