/*
 * Lays out text tables from column widths and joins lists of texts; only field widths are set, so
 * the side that is padded follows the alignment flags the stream already has.
 */
#include "vshield/TextTable.h"

#include <iomanip>

namespace GuestWatch {

void writeTableHeader(std::ostream& os, std::span<TableColumn const> columns) {
  for (auto const& column : columns) os << std::setw(column.headerWidth) << column.header;
  os << '\n';
}

void writeTableRow(std::ostream& os, std::span<TableColumn const> columns, std::span<std::string const> cells) {
  // One cell is read for each column, so fewer cells than columns would read past the end.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) os << ' ';
    os << std::setw(columns[i].cellWidth) << cells[i];
  }
  os << '\n';
}

std::string joinTexts(std::span<std::string const> texts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += separator;
    text += texts[i];
  }
  return text;
}

}  // namespace GuestWatch
