#pragma once

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "platform/status/GuestWatchStatus.h"

namespace GuestWatch {

// The interface entries of a status by the host they are tied to and by the VM entries they hold, so that
// a placement visits the entries it can touch and not every interface. Kept by watching each entry's host
// and port-group segments from the moment the index is made: whoever ties or unties an entry, and however
// VM entries come and go, the answers are those of a walk of the whole collection now. Lists come in the
// collection's order (by interface name), held counted, so that a caller's walk survives its own changes.
class IntfStatusIndex {
 public:
  explicit IntfStatusIndex(StatusModel& status);
  ~IntfStatusIndex();
  IntfStatusIndex(IntfStatusIndex const&) = delete;
  IntfStatusIndex& operator=(IntfStatusIndex const&) = delete;

  // The entries whose hostRef is one of `hosts`.
  std::vector<IntfStatus::Ptr> tiedTo(std::initializer_list<Orb::Name> hosts) const;
  // The entries with a segment that holds a VM entry keyed `mac`.
  std::vector<IntfStatus::Ptr> holding(Lan::EthAddr const& mac) const;
  // The entries with a segment under the port-group key `segment`.
  std::vector<IntfStatus::Ptr> holdingSegment(Orb::Name const& segment) const;

  // The status entered or removed the entry under `name`.
  void intfStatusIs(Orb::Name const& name);

 private:
  class EntryWatch;
  class SegmentWatch;
  using Entries = std::vector<IntfStatus*>;

  void tieIs(IntfStatus* entry, Orb::Name const& from, Orb::Name const& to);
  template <class Key>
  static void fileIs(std::unordered_map<Key, Entries>& index, Key const& key, IntfStatus* entry, bool filed);
  template <class Key>
  static std::vector<IntfStatus::Ptr> filed(std::unordered_map<Key, Entries> const& index,
                                            std::initializer_list<Key> keys);

  StatusModel& status_;
  std::unordered_map<Orb::Name, Orb::Ptr<EntryWatch>> watches_;
  std::unordered_map<Orb::Name, Entries> byHost_;
  // One element per VM entry held, so an interface with the MAC in two segments is listed twice.
  std::unordered_map<Lan::EthAddr, Entries> byMac_;
  std::unordered_map<Orb::Name, Entries> bySegment_;
};

}  // namespace GuestWatch
