#pragma once

#include <atomic>
#include <unordered_set>
#include <vector>

#include "platform/orb/Ptr.h"

namespace Orb {

class Entity;

// The entities below one root (a state database's) that changed since they were last taken, for a keeper of
// copies that writes only what changed (the state file). While notes are on, every real change of an entity
// below the root notes it; one set of notes is on at a time. The entities below the root are the loop's;
// worker threads change and destroy only entities of their own (requests), which are not noted.
class ChangeNotes {
 public:
  // Throws Orb::OperationNotSupportedException while other notes are on.
  explicit ChangeNotes(Entity const& root);
  ~ChangeNotes();
  ChangeNotes(ChangeNotes const&) = delete;
  ChangeNotes& operator=(ChangeNotes const&) = delete;

  // Every entity that changed since the last take, once, in no particular order; none destroyed since.
  std::vector<Entity const*> take();

 private:
  friend class Entity;
  void changed(Entity const& e);
  void destroyed(Entity const& e) { changed_.erase(&e); }

  Ptr<Entity const> root_;
  std::unordered_set<Entity const*> changed_;
};

// The notes that are on, if any; read by every change, on any thread.
inline std::atomic<ChangeNotes*> gChangeNotes{nullptr};

}  // namespace Orb
