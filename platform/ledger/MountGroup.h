#pragma once

#include <vector>

#include "platform/ledger/Mount.h"
#include "platform/ledger/Mounter.h"
#include "platform/orb/Ptr.h"

namespace Ledger {

class EntityManager;

// The mounts one mounter asks for together. After doClose the group serves them on the activity loop:
// it creates the entity of each mount's type at its path where none of that type stands, then tells the
// mounter once. A closed group holds itself until then, so the mounter need not keep it; afterwards it
// holds neither the mounter nor the entity manager, and its mounts stay readable.
class MountGroup : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<MountGroup>;
  using PtrConst = Orb::Ptr<MountGroup const>;

  std::vector<Mount> const& mounts() const { return mounts_; }
  bool closed() const { return closed_; }
  bool completed() const { return completed_; }
  // Meaningful once completed.
  MountStatus const& status() const { return status_; }

  // Throws Orb::OperationNotSupportedException once the group is closed.
  void doMount(Mount const& mount);
  // The in-process database serves every mount at once: the arguments of a remote client (blocking,
  // a label, a time-out) have no use here. Closing twice is refused like doMount.
  void doClose(bool, Orb::String8 const&, double);

 private:
  friend class EntityManager;
  MountGroup(Orb::Ptr<EntityManager> entityManager, Mounter::Ptr mounter);

  void complete();
  void refuseWhenClosed(char const* operation) const;

  Orb::Ptr<EntityManager> entityManager_;
  Mounter::Ptr mounter_;
  std::vector<Mount> mounts_;
  MountStatus status_;
  bool closed_ = false;
  bool completed_ = false;
};

}  // namespace Ledger
