#pragma once

#include <bitset>
#include <cstddef>

#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"
#include "platform/switch/Vlan.h"

// VLAN sets and their range texts, shared by the agent and the switch's bridging service.
//
// Range text grammar (read by computeVlanSet): items separated by ",", each a VLAN id "a" or a range "a-b"
// with a <= b, ids in decimal within 1..4094; blanks (space, tab, CR, LF) may stand around items and
// around the "-". An empty or all-blank text names no VLAN. Anything else is refused as a whole.
//
// Canonical text (written by vlanSetToString): ascending items joined by "," with no blanks; a run of two
// or more consecutive ids is written "a-b", a lone id "a": {1,2,3,7,9,10} gives "1-3,7,9-10", the empty
// set "". Reading a canonical text gives back the same set.
namespace BrixUtils {

class VlanIdSet : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VlanIdSet>;

  VlanIdSet() = default;

  // Only ids 1..4094 are ever members: adding or removing 0 or an id above 4094 changes nothing,
  // and testing one gives false.
  bool vlan(Orb::U16 id) const { return valid(id) && bits_.test(id); }
  void doAdd(Orb::U16 id) {
    if (valid(id)) bits_.set(id);
  }
  void doRemove(Orb::U16 id) {
    if (valid(id)) bits_.reset(id);
  }
  void doClear() { bits_.reset(); }
  // Adds the members of `other` that `within` holds too.
  void doAddWithin(VlanIdSet const& other, VlanIdSet const& within) { bits_ |= other.bits_ & within.bits_; }

  std::size_t count() const { return bits_.count(); }
  bool empty() const { return bits_.none(); }

  // The canonical range text of the set (for traces; the same text as vlanSetToString).
  Orb::String8 multiRangeString() const;

 private:
  static bool valid(Orb::U16 id) { return id >= Vlan::VlanId::kMin && id <= Vlan::VlanId::kMax; }

  std::bitset<4096> bits_;
};

// Outcome of reading a range text: `error` says why a text was refused and is empty when it was read;
// `dropped` tells that ids outside 1..4094 were left out (read with OutsideIds::dropped).
struct VlanTextResult {
  Orb::String8 error;
  bool dropped = false;

  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// What a range text may do with ids outside 1..4094: the switch's own texts are refused for them; texts
// from vCenter, whose trunks run "0-4094", keep what lies within 1..4094.
enum class OutsideIds { refused, dropped };

// Adds the VLANs that `text` names to `set`; successive calls accumulate. A refused text, or a null set,
// adds nothing at all and the result tells why. Never throws.
VlanTextResult computeVlanSet(VlanIdSet::Ptr const& set, Orb::String8 const& text,
                              OutsideIds outside = OutsideIds::refused);

// The canonical range text of `set`; "" for an empty or a null set.
Orb::String8 vlanSetToString(VlanIdSet::Ptr const& set);

}  // namespace BrixUtils
