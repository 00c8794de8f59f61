#include "platform/switch/BrixUtils.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/switch/Blanks.h"

namespace BrixUtils {
namespace {

using Vlan::VlanId;

// Ids as read, before they are held to 1..4094; too large a number reads as the largest.
struct Range {
  unsigned long first;
  unsigned long last;
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool outside(unsigned long id) { return id < VlanId::kMin || id > VlanId::kMax; }

// Reads a decimal VLAN id of `item` into `id`; gives an error text, empty on success.
std::string readId(std::string_view text, std::string_view item, OutsideIds outsideIds, unsigned long& id) {
  std::string_view const s = SwitchText::trimmed(text);
  unsigned long value = 0;
  auto const [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  bool const tooLarge = ec == std::errc::result_out_of_range;
  if (end != s.data() + s.size() || (ec != std::errc() && !tooLarge)) return "invalid VLAN item " + quoted(item);
  if (tooLarge) value = std::numeric_limits<unsigned long>::max();
  if (outsideIds == OutsideIds::refused && outside(value)) return "VLAN " + std::string(s) + " out of range 1-4094";
  id = value;
  return {};
}

// Reads one item, "a" or "a-b", without blanks at its ends; gives an error text, empty on success.
std::string readItem(std::string_view item, OutsideIds outsideIds, Range& range) {
  auto const dash = item.find('-');
  std::string error = readId(item.substr(0, dash), item, outsideIds, range.first);
  range.last = range.first;
  if (error.empty() && dash != std::string_view::npos)
    error = readId(item.substr(dash + 1), item, outsideIds, range.last);
  if (error.empty() && range.first > range.last) error = "VLAN range " + quoted(item) + " runs backwards";
  return error;
}

}  // namespace

Orb::String8 VlanIdSet::multiRangeString() const {
  std::string out;
  for (unsigned first = VlanId::kMin; first <= VlanId::kMax; ++first) {
    if (!bits_.test(first)) continue;
    unsigned last = first;
    while (last < VlanId::kMax && bits_.test(last + 1)) ++last;
    if (!out.empty()) out += ',';
    out += std::to_string(first);
    if (last > first) out += '-' + std::to_string(last);
    first = last;
  }
  return out;
}

VlanTextResult computeVlanSet(VlanIdSet::Ptr const& set, Orb::String8 const& text, OutsideIds outsideIds) {
  if (!set) return {"no VLAN set to add to"};
  std::string_view const all = SwitchText::trimmed(text.stringValue());
  if (all.empty()) return {};
  // The whole text is read before the set is touched, so a refused text adds nothing.
  std::vector<Range> ranges;
  for (std::size_t start = 0;;) {
    auto const comma = all.find(',', start);
    Range range{};
    std::string const error = readItem(SwitchText::trimmed(all.substr(start, comma - start)), outsideIds, range);
    if (!error.empty()) return {error + " in " + quoted(text.stringValue())};
    ranges.push_back(range);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  VlanTextResult result;
  for (Range const& r : ranges) {
    result.dropped = result.dropped || outside(r.first) || outside(r.last);
    unsigned long const last = std::min<unsigned long>(r.last, VlanId::kMax);
    for (unsigned long id = std::max<unsigned long>(r.first, VlanId::kMin); id <= last; ++id)
      set->doAdd(static_cast<Orb::U16>(id));
  }
  return result;
}

Orb::String8 vlanSetToString(VlanIdSet::Ptr const& set) { return set ? set->multiRangeString() : Orb::String8(); }

}  // namespace BrixUtils
