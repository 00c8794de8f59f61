// VLAN range texts as the configuration, the CLI and vCenter give them: a text is read whole or refused
// whole, and the canonical text of what was read reads back to the same set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/switch/BrixUtils.h"
#include "tests/fuzz/FuzzCheck.h"

using BrixUtils::OutsideIds;
using BrixUtils::VlanIdSet;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  for (OutsideIds const outside : {OutsideIds::refused, OutsideIds::dropped}) {
    VlanIdSet::Ptr const set(new VlanIdSet);
    set->doAdd(7);
    auto const result = BrixUtils::computeVlanSet(set, text, outside);
    // A refused text adds nothing; an accepted one keeps what was there.
    GW_FUZZ_CHECK(set->vlan(7));
    if (!result) GW_FUZZ_CHECK(set->count() == 1);
    if (outside == OutsideIds::refused) GW_FUZZ_CHECK(!result.dropped);
    Orb::String8 const canonical = BrixUtils::vlanSetToString(set);
    VlanIdSet::Ptr const again(new VlanIdSet);
    GW_FUZZ_CHECK(BrixUtils::computeVlanSet(again, canonical).ok());
    GW_FUZZ_CHECK(BrixUtils::vlanSetToString(again) == canonical);
    GW_FUZZ_CHECK(again->count() == set->count());
  }
  return 0;
}
