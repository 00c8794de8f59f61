#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/vmwarevi/VsData.h"

namespace VmwareVI {

// Makes each collection of a vShield model that the configuration holds match it, entry by entry, as the
// inventory is synchronised (entries that went first; new ones entered empty, then filled), a slice at a time
// so that a large configuration does not hold the loop: each step makes at most so many changes (an entry
// removed, or one entered or filled). Loop thread.
class VsApply {
 public:
  explicit VsApply(std::shared_ptr<Data::VsConfiguration const> configuration);

  // Makes up to `changes` more changes to `vs`; true once it matches the configuration. Another model
  // than the one begun on is made to match from the start.
  bool step(VS::Ptr const& vs, std::size_t changes);

  // Where a step stands: the collection at hand (in syncVs's order), its entries without a record (listed
  // when it is begun) and how many of them went, and the next of its records.
  struct Cursor {
    std::size_t collection = 0;
    bool listed = false;
    std::vector<Orb::Name> gone;
    std::size_t removed = 0;
    std::size_t next = 0;
  };

 private:
  std::shared_ptr<Data::VsConfiguration const> configuration_;
  VS::Ptr vs_;
  Cursor at_;
};

}  // namespace VmwareVI
