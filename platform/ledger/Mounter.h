#pragma once

#include <utility>

#include "platform/ledger/Mount.h"
#include "platform/orb/Entity.h"

namespace Ledger {

class EntityManager;

// Whatever requests a mount group: it hears once, on the activity loop, that the group has completed.
class Mounter : public Orb::Entity {
 public:
  using Ptr = Orb::Ptr<Mounter>;

  explicit Mounter(Orb::Name name) : Orb::Entity(std::move(name)) {}

  // The group's report. A mounter retired (made a zombie) before its mounts completed is not told.
  virtual void handleMountStatus(MountStatus const& status, Orb::Ptr<EntityManager> const& entityManager) {
    if (!orbMarkedForDeletion()) doMountsComplete(status, entityManager);
  }
  virtual void doMountsComplete(MountStatus, Orb::Ptr<EntityManager> const&) {}

  char const* orbTypeName() const override { return "Ledger::Mounter"; }
};

}  // namespace Ledger
