#include "platform/orb/ChangeNotes.h"

#include "platform/orb/Entity.h"
#include "platform/orb/Exception.h"

namespace Orb {

ChangeNotes::ChangeNotes(Entity const& root) : root_(&root) {
  if (gChangeNotes.load()) throw OperationNotSupportedException("Change notes are already on");
  root.notesRoot_ = true;
  gChangeNotes = this;
}

ChangeNotes::~ChangeNotes() {
  gChangeNotes = nullptr;
  take();
  root_->notesRoot_ = false;
}

std::vector<Entity const*> ChangeNotes::take() {
  // Swapped out, so that the set of a burst of changes (a start) gives its memory back.
  std::unordered_set<Entity const*> taken;
  taken.swap(changed_);
  std::vector<Entity const*> out(taken.begin(), taken.end());
  for (Entity const* e : out) e->changeNoted_ = false;
  return out;
}

void ChangeNotes::changed(Entity const& e) {
  e.changeNoted_ = true;
  changed_.insert(&e);
}

}  // namespace Orb
