#pragma once

#include <string>
#include <unordered_map>

#include "platform/orb/Types.h"

namespace GuestWatch {

// How many port-group machines mirror into each status entry: standard port groups of one name share one
// key on every host, so one entry serves them all and may only go with the last of them.
class PortGroupMirrors {
 public:
  void add(Orb::Name const& name) { ++count_[name.stringValue()]; }
  // One mirror fewer; true when it was the last.
  bool lastRemoved(Orb::Name const& name) {
    auto const it = count_.find(name.stringValue());
    if (it == count_.end()) return true;
    if (--it->second > 0) return false;
    count_.erase(it);
    return true;
  }
  Orb::U32 mirrors(Orb::Name const& name) const {
    auto const it = count_.find(name.stringValue());
    return it == count_.end() ? 0 : it->second;
  }

 private:
  std::unordered_map<std::string, Orb::U32> count_;
};

}  // namespace GuestWatch
