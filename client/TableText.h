#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text for a terminal from names that vCenter or an operator chose: any bytes may come.
namespace Client {

// `text` safe to print: valid UTF-8 stays as it is, a backslash is doubled, and control characters and
// bytes that are not UTF-8 become "\xHH". Quotes and per-cent signs are plain characters here.
std::string cellText(std::string_view text);

// The columns a cell's text takes on a terminal: one per character (code point).
std::size_t displayWidth(std::string_view cell);

// Natural order of interface and switch names: runs of digits compare as numbers, so "Ethernet1/2"
// comes before "Ethernet1/10".
bool naturalLess(std::string_view a, std::string_view b);

// Rows of cells printed with each column as wide as its widest cell, two blanks apart; a row may have
// fewer cells than the others. A heading is a line of its own that no column is measured by. Trailing
// blanks are not printed.
class Table {
 public:
  void rowIs(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  void headingIs(std::string text) { rows_.push_back({std::move(text), kHeading}); }
  std::string text() const;

 private:
  static constexpr char const* kHeading = "\x01";  // the mark of a heading, after its text
  static bool heading(std::vector<std::string> const& row) { return row.size() == 2 && row[1] == kHeading; }
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace Client
