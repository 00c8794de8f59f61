// The entities that changed, as a keeper of copies takes them, and the entities that moved.
#include "platform/orb/ChangeNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/orb/Dir.h"
#include "platform/orb/Exception.h"
#include "platform/orb/SampleModel.h"

namespace {

using Orb::Ptr;

// take() gives its entities in no fixed order, so both sides of a comparison are sorted by address
// first.
std::vector<Orb::Entity const*> sorted(std::vector<Orb::Entity const*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using Noted = std::vector<Orb::Entity const*>;

TEST(ChangeNotes, EveryRealChangeBelowTheRootIsNotedOnceUntilTaken) {
  Ptr<Orb::Dir> root(new Orb::Dir("root"));
  auto const dir = root->entityIs<Orb::Dir>("d", "Orb::Dir");
  Ptr<Sample::Host> host(new Sample::Host("h"));
  Ptr<Sample::Host> elsewhere(new Sample::Host("elsewhere"));
  // Made after the directory is in place, so that entry is not among the changes of the first
  // case.
  Orb::ChangeNotes notes(*root);
  struct Case {
    char const* what;
    std::function<void()> change;
    // Read after the change, which may make them.
    std::function<std::vector<Orb::Entity const*>()> noted;
  };
  // The cases build on each other and must keep this order: the host comes under the root only in
  // the second, and the label "c" left by the third makes the fourth no change.
  std::vector<Case> const cases = {
      {"an entity outside the root", [&] { host->labelIs("a"), elsewhere->portIs(1); }, [&] { return Noted{}; }},
      {"an entry of a directory", [&] { dir->entityPtrIs("h", host); }, [&] { return Noted{dir.ptr()}; }},
      {"an attribute, twice", [&] { host->labelIs("b"), host->labelIs("c"); }, [&] { return Noted{host.ptr()}; }},
      {"the same value", [&] { host->labelIs("c"); }, [&] { return Noted{}; }},
      {"a collection and its new entry", [&] { host->portIs(1)->upIs(true); },
       [&] {
         return Noted{host.ptr(), host->port(1).ptr()};
       }},
      {"an entity destroyed after its change",
       [&] {
         // Port 2 is dropped from the notes when it is destroyed, so only the host, whose
         // collection changed, is left to take.
         host->portIs(2)->upIs(true);
         host->portDel(2);
       },
       [&] { return Noted{host.ptr()}; }},
  };
  for (Case const& c : cases) {
    c.change();
    EXPECT_EQ(sorted(notes.take()), sorted(c.noted())) << c.what;
  }
}

TEST(ChangeNotes, OneSetIsOnAtATimeAndNothingIsNotedWhileNoneIs) {
  Ptr<Orb::Dir> root(new Orb::Dir("root"));
  auto const host = root->entityIs<Sample::Host>("h", "Sample::Host");
  {
    Orb::ChangeNotes notes(*root);
    // The constructor throws before it touches the root or the global pointer, and no destructor
    // runs for the failed object, so the first notes stay on.
    EXPECT_THROW(Orb::ChangeNotes{*root}, Orb::OperationNotSupportedException);
    // Left untaken on purpose: the destructor's take() clears the mark on the host, which the
    // second notes must be able to note again.
    host->labelIs("while on");
  }
  host->labelIs("while off");
  Orb::ChangeNotes notes(*root);
  EXPECT_TRUE(notes.take().empty());
  host->labelIs("on again");
  EXPECT_EQ(notes.take(), std::vector<Orb::Entity const*>{host.ptr()});
}

TEST(ChangeNotes, AnEntityGivenAParentHasMovedUntilCleared) {
  Ptr<Orb::Dir> dir(new Orb::Dir("d"));
  Ptr<Sample::Host> host(new Sample::Host("h"));
  EXPECT_FALSE(host->orbMoved());
  dir->entityPtrIs("h", host);
  EXPECT_TRUE(host->orbMoved());
  host->orbMovedClear();
  host->labelIs("changed");
  EXPECT_FALSE(host->orbMoved());
  // Losing its parent does not count as a move; only being given one does.
  dir->entityDel("h");
  EXPECT_FALSE(host->orbMoved());
  EXPECT_TRUE(host->statusIs("s")->orbMoved());
  EXPECT_TRUE(host->nicIs("n", "00:50:56:00:00:01")->orbMoved());
}

}  // namespace
