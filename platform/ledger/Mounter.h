#pragma once

#include "platform/ledger/Mount.h"
#include "platform/ledger/MounterModel.h"

namespace Ledger {

class EntityManager;

// Whatever requests a mount group: it hears once, on the activity loop, that the group has completed.
class Mounter : public MounterModel {
 public:
  using Ptr = Orb::Ptr<Mounter>;

  using MounterModel::MounterModel;

  // The group's report. A mounter retired (made a zombie) before its mounts completed is not told.
  virtual void handleMountStatus(MountStatus const& status, Orb::Ptr<EntityManager> const& entityManager) {
    if (!orbMarkedForDeletion()) doMountsComplete(status, entityManager);
  }
  virtual void doMountsComplete(MountStatus, Orb::Ptr<EntityManager> const&) {}
};

}  // namespace Ledger
