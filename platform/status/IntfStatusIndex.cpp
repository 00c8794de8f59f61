#include "platform/status/IntfStatusIndex.h"

#include <algorithm>
#include <utility>

namespace GuestWatch {

// Files the VM entries of one segment under their MACs while the segment stays in its interface entry.
class IntfStatusIndex::SegmentWatch : public PortGroupSegment::NotifieeConst {
 public:
  SegmentWatch(IntfStatusIndex& index, IntfStatus* entry, Orb::Name key, PortGroupSegment::Ptr const& segment)
      : NotifieeConst(segment), index_(index), entry_(entry), key_(std::move(key)) {
    fileAll(true);
  }
  void release() {
    fileAll(false);
    notifierIs(nullptr);
  }
  void onVmEntry(Lan::EthAddr const& mac) override {
    fileIs(index_.byMac_, mac, entry_, bool(notifier()->vmEntry(mac)));
  }

 private:
  void fileAll(bool filed) {
    fileIs(index_.bySegment_, key_, entry_, filed);
    for (auto it = notifier()->vmEntryIteratorConst(); it; ++it) fileIs(index_.byMac_, it.key(), entry_, filed);
  }

  IntfStatusIndex& index_;
  IntfStatus* entry_;
  Orb::Name key_;
};

// Files one interface entry under its host and watches its segments.
class IntfStatusIndex::EntryWatch : public IntfStatus::NotifieeConst {
 public:
  EntryWatch(IntfStatusIndex& index, IntfStatus* entry) : NotifieeConst(IntfStatus::PtrConst(entry)), index_(index) {
    onHostRef();
    for (auto it = entry->portGroupSegmentIterator(); it; ++it) onPortGroupSegment(it.key());
  }
  IntfStatus* entry() const { return const_cast<IntfStatus*>(notifier().ptr()); }
  void release() {
    index_.tieIs(entry(), host_, Orb::Name());
    for (auto& [key, watch] : segments_) watch->release();
    segments_.clear();
    notifierIs(nullptr);
  }
  void onHostRef() override {
    Orb::Name const host(notifier()->hostRef());
    index_.tieIs(entry(), host_, host);
    host_ = host;
  }
  void onPortGroupSegment(Orb::Name const& key) override {
    auto const segment = entry()->portGroupSegment(key);
    auto const it = segments_.find(key);
    if (it != segments_.end()) {
      if (it->second->notifier() == segment) return;
      it->second->release();
      segments_.erase(it);
    }
    if (segment) segments_.emplace(key, Orb::Ptr<SegmentWatch>(new SegmentWatch(index_, entry(), key, segment)));
  }

 private:
  IntfStatusIndex& index_;
  Orb::Name host_;
  std::unordered_map<Orb::Name, Orb::Ptr<SegmentWatch>> segments_;
};

IntfStatusIndex::IntfStatusIndex(StatusModel& status) : status_(status) {
  for (auto it = status.intfStatusIterator(); it; ++it) intfStatusIs(it.key());
}

IntfStatusIndex::~IntfStatusIndex() {
  for (auto& [name, watch] : watches_) watch->release();
}

std::vector<IntfStatus::Ptr> IntfStatusIndex::tiedTo(std::initializer_list<Orb::Name> hosts) const {
  return filed(byHost_, hosts);
}

std::vector<IntfStatus::Ptr> IntfStatusIndex::holding(Lan::EthAddr const& mac) const { return filed(byMac_, {mac}); }

std::vector<IntfStatus::Ptr> IntfStatusIndex::holdingSegment(Orb::Name const& segment) const {
  return filed(bySegment_, {segment});
}

void IntfStatusIndex::intfStatusIs(Orb::Name const& name) {
  auto const entry = status_.intfStatus(name);
  auto const it = watches_.find(name);
  if (it != watches_.end()) {
    if (it->second->entry() == entry.ptr()) return;
    it->second->release();
    watches_.erase(it);
  }
  if (entry) watches_.emplace(name, Orb::Ptr<EntryWatch>(new EntryWatch(*this, entry.ptr())));
}

void IntfStatusIndex::tieIs(IntfStatus* entry, Orb::Name const& from, Orb::Name const& to) {
  if (from == to) return;
  if (!from.empty()) fileIs(byHost_, from, entry, false);
  if (!to.empty()) fileIs(byHost_, to, entry, true);
}

template <class Key>
void IntfStatusIndex::fileIs(std::unordered_map<Key, Entries>& index, Key const& key, IntfStatus* entry, bool filed) {
  if (filed) {
    index[key].push_back(entry);
    return;
  }
  auto const it = index.find(key);
  if (it == index.end()) return;
  auto& entries = it->second;
  if (auto const at = std::find(entries.begin(), entries.end(), entry); at != entries.end()) entries.erase(at);
  if (entries.empty()) index.erase(it);
}

template <class Key>
std::vector<IntfStatus::Ptr> IntfStatusIndex::filed(std::unordered_map<Key, Entries> const& index,
                                                    std::initializer_list<Key> keys) {
  std::vector<IntfStatus::Ptr> out;
  for (Key const& key : keys)
    if (auto const it = index.find(key); it != index.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  std::sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a->name() < b->name(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace GuestWatch
