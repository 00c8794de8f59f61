#pragma once

#include <unordered_set>
#include <vector>

namespace Orb {

class Entity;

// The entities that changed since they were last taken, for a keeper of copies that writes only what changed
// (the state file). While notes are on, every real change of any entity notes it; one set of notes is on at
// a time. Loop thread only.
class ChangeNotes {
 public:
  // Throws Orb::OperationNotSupportedException while other notes are on.
  ChangeNotes();
  ~ChangeNotes();
  ChangeNotes(ChangeNotes const&) = delete;
  ChangeNotes& operator=(ChangeNotes const&) = delete;

  // Every entity that changed since the last take, once, in no particular order; none destroyed since.
  std::vector<Entity const*> take();

 private:
  friend class Entity;
  void changed(Entity const& e);
  void destroyed(Entity const& e) { changed_.erase(&e); }

  std::unordered_set<Entity const*> changed_;
};

// The notes that are on, if any.
inline ChangeNotes* gChangeNotes = nullptr;

}  // namespace Orb
