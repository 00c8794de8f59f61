#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace GuestWatch {

// One column of a VXLAN table: its header text, the header's field width and the cells' field width.
struct TableColumn {
  char const* header;
  int headerWidth;
  int cellWidth;
};

// The header line: each header left-aligned in its own width, nothing between them.
void writeTableHeader(std::ostream& os, std::span<TableColumn const> columns);

// A row: each cell left-aligned in its column's cell width, one blank after every cell but the last.
// Longer texts are written whole.
void writeTableRow(std::ostream& os, std::span<TableColumn const> columns, std::span<std::string const> cells);

// The texts joined by `separator`.
std::string joinTexts(std::span<std::string const> texts, std::string_view separator);

}  // namespace GuestWatch
