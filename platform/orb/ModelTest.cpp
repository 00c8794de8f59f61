// The generator's output, compiled from SampleModel.schema and exercised.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/SampleModel.h"
#include "platform/orb/TypeRegistry.h"

namespace {

using Orb::Name;
using Orb::Ptr;

// Records every callback it receives, as text.
struct Recorder : Sample::BigHost::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  // One entry per callback, in the order of the calls, so a test can check both count and order.
  std::vector<std::string> seen;
  void onLabel() override { seen.push_back("label"); }
  void onPower() override { seen.push_back("power"); }
  void onPeer() override { seen.push_back("peer"); }
  void onStatus() override { seen.push_back("status"); }
  void onNic(Name const& k) override { seen.push_back("nic " + k.stringValue()); }
  void onPort(Orb::U16 k) override { seen.push_back("port " + std::to_string(k)); }
  void onTag(Orb::String8 const& k) override { seen.push_back("tag " + k.stringValue()); }
  void onBuddy(Name const& k) override { seen.push_back("buddy " + k.stringValue()); }
  void onRack() override { seen.push_back("rack"); }
  void onSlot(Name const& k) override { seen.push_back("slot " + k.stringValue()); }
  // The star marks a replay of a whole collection, as against a change to one entry.
  void onNicorbImmediate() override { seen.push_back("nic*"); }
  void onSlotorbImmediate() override { seen.push_back("slot*"); }
};

struct ModelTest : ::testing::Test {
  // Declared before rec, whose initialiser binds to it; members are built in this order.
  Ptr<Sample::BigHost> host{new Sample::BigHost("h1")};
  Ptr<Recorder> rec{new Recorder(host)};
};

TEST_F(ModelTest, ScalarMutatorsNotifyOnlyOnChange) {
  host->labelIs("a");
  host->labelIs("a");
  host->powerIs(Sample::Power::on);
  host->powerIs(Sample::Power::on);
  host->rackIs("r1");
  host->loadIs(0.0);  // the default: no change
  // The repeated label and power calls leave no second entry.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"label", "power", "rack"}));
  EXPECT_EQ(host->label(), "a");
}

TEST_F(ModelTest, OwningCollectionFindsOrCreatesAndRemoves) {
  auto nic = host->nicIs("vmnic0", "00:50:56:00:00:01");
  EXPECT_EQ(host->nicIs("vmnic0", "ignored"), nic);  // existing entry returned, nobody told
  // Still the address from the first call: the second call's argument did not overwrite it.
  EXPECT_EQ(nic->mac(), "00:50:56:00:00:01");
  EXPECT_EQ(nic->parent(), host.ptr());
  EXPECT_EQ(nic->parentAttr(), "nic");
  EXPECT_EQ(host->nics(), 1u);
  EXPECT_EQ(host->nicDel("vmnic0"), nic);
  EXPECT_EQ(nic->parent(), nullptr);
  // Removing an absent key yields null instead of throwing.
  EXPECT_FALSE(host->nicDel("vmnic0"));
  EXPECT_FALSE(host->nic("vmnic0"));
  // One entry for the creation and one for the first removal; the repeated nicIs and the second
  // nicDel add none.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"nic vmnic0", "nic vmnic0"}));
}

TEST_F(ModelTest, ValueCollectionGivesDefaultWhenAbsent) {
  EXPECT_FALSE(host->tag("x"));
  host->tagIs("x", true);
  host->tagIs("x", true);
  EXPECT_TRUE(host->tag("x"));
  EXPECT_TRUE(host->tagDel("x"));
  EXPECT_FALSE(host->tagDel("x"));
  // Four mutator calls, two changes: the first tagIs and the first tagDel.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"tag x", "tag x"}));
}

TEST_F(ModelTest, PointerCollectionKeysByPointeeNameAndRefusesNull) {
  Ptr<Sample::Host> other(new Sample::Host("h2"));
  // No key is passed; the entry is looked up below under the pointee's own name, "h2".
  host->buddyIs(other);
  host->buddyIs(other);
  EXPECT_EQ(host->buddy("h2"), other);
  try {
    host->buddyIs(nullptr);
    FAIL();
  } catch (Orb::RangeException const& e) {
    // Compared in full, including the closing quote mark. The text names Sample::Host although the
    // object is a Sample::BigHost.
    EXPECT_STREQ(e.what(), "null _buddy parameter to mutator for Sample::Host::buddy not allowed\"");
  }
  // The second buddyIs and the refused null both went unreported.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"buddy h2"}));
}

TEST_F(ModelTest, NamedChildKeptForSameNameReplacedForAnother) {
  auto a = host->statusIs("vCenter");
  // A value set on the first child, to tell it from its replacement below.
  a->speedIs(7);
  EXPECT_EQ(host->statusIs("vCenter"), a);
  auto b = host->statusIs("other");
  EXPECT_NE(a, b);
  // The replacement starts from the default; the 7 set on the first child is not carried over.
  EXPECT_EQ(b->speed(), 0u);
  EXPECT_EQ(host->statusDel(), b);
  EXPECT_FALSE(host->status());
  // Creation, replacement and removal; asking again for "vCenter" in between was silent.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"status", "status", "status"}));
}

TEST_F(ModelTest, OrderedCollectionWalksAscendingAndSurvivesRemovalUnderIterator) {
  // Inserted out of order, so that an ascending walk cannot come from insertion order.
  for (Orb::U16 k : {30, 10, 20}) host->portIs(k);
  std::vector<int> walked;
  for (auto it = host->portIterator(); it; ++it) {
    walked.push_back(it.key());
    if (it.key() == 10) {
      host->portDel(it);
      host->portDel(20);  // a handler removing the next entry too
      host->portIs(15);   // and adding one ahead of the cursor
    }
  }
  // At 10 the test removes 10 and 20 and adds 15. The next step lands on 15, the smallest key left
  // above 10, and then on 30. Those two are also what remains in the collection.
  EXPECT_EQ(walked, (std::vector<int>{10, 15, 30}));
  EXPECT_EQ(host->ports(), 2u);
}

TEST_F(ModelTest, HashCollectionDeleteAllDuringWalkRemovesEachOnce) {
  for (int i = 0; i < 50; ++i) host->slotIs(Name("s" + std::to_string(i)));
  // Drops what the insertions recorded, so the count below covers removals alone.
  rec->seen.clear();
  host->slotDelAll();
  EXPECT_EQ(host->slots(), 0u);
  EXPECT_EQ(rec->seen.size(), 50u);
}

TEST_F(ModelTest, IteratorKeepsRemovedEntityAliveUntilItMovesOn) {
  auto nic = host->nicIs("n", "m");
  // Kept only to compare addresses; it holds no reference. With nic then cleared, the test's own
  // reference is gone, and after nicDel the iterator is what keeps the entity alive.
  Sample::Nic* raw = nic.ptr();
  nic = nullptr;
  // Must be taken before nicDel, while the entry is still there to stand on.
  auto it = host->nicIterator();
  host->nicDel("n");
  EXPECT_EQ(it.ptr().ptr(), raw);
  // Reads through the removed entity, which works only while it is still alive.
  EXPECT_EQ(it->mac(), "m");
  ++it;
  EXPECT_FALSE(it);
}

TEST_F(ModelTest, WholeCollectionReplayIsDeferredToTheLoopAndCoversBaseCollections) {
  EXPECT_TRUE(rec->seen.empty());  // binding ran nothing
  // Called by hand here, since this test runs no activity loop.
  Orb::NotifieeBase::orbRunReplays();
  // Both collections are empty and are replayed all the same; nic comes from the base type Host,
  // slot from BigHost.
  EXPECT_EQ(rec->seen, (std::vector<std::string>{"nic*", "slot*"}));
  rec->seen.clear();
  // A second run finds nothing left: the replay happens once for this binding.
  Orb::NotifieeBase::orbRunReplays();
  EXPECT_TRUE(rec->seen.empty());
}

TEST_F(ModelTest, BaseReactorOnDerivedEntitySeesOnlyBaseAttributes) {
  // Derives from the notifiee of Host, not of BigHost, yet is bound to a BigHost below.
  struct BaseRec : Sample::Host::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    int labels = 0;
    void onLabel() override { ++labels; }
  };
  Ptr<BaseRec> base(new BaseRec(host));
  host->rackIs("r");  // declared in the derived type
  host->labelIs("l");
  // The rack change did not reach the base reactor, and the label change reached it once.
  EXPECT_EQ(base->labels, 1);
}

TEST(ModelTypes, CreatedByTypeNameUnlessTheyTakeConstructorInputs) {
  auto e = Orb::newEntity("Sample::Host", "made");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name(), "made");
  // The cast follows the object's real type: it succeeds for Host and gives null for the derived
  // BigHost.
  EXPECT_TRUE(Orb::ptrCast<Sample::Host>(e));
  EXPECT_FALSE(Orb::ptrCast<Sample::BigHost>(e));
  // Nic needs a constructor input besides its name, so it cannot be made from a name alone.
  EXPECT_FALSE(Orb::typeKnown("Sample::Nic"));
  // An unknown type name gives null, not an exception.
  EXPECT_FALSE(Orb::newEntity("Sample::Nope", "x"));
  EXPECT_EQ(Orb::demangle(typeid(*e)), "Sample::Host");
}

TEST(ModelTypes, DumpShowsAttributesChildrenAndMasksSecrets) {
  Ptr<Sample::Host> h(new Sample::Host("h"));
  h->labelIs("lab");
  h->passwordIs("hunter2");
  h->powerIs(Sample::Power::on);
  h->nicIs("vmnic1", "aa")->mtuIs(9000);
  h->portIs(3)->upIs(true);
  h->tagIs("t", true);
  std::string text = Orb::dumpJsonText(*h);
  // Searches the whole text, so the password would be noticed under whatever key it appeared; the
  // check below confirms that the mask stands in its place.
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  json_error_t err;
  Orb::JsonOwner const owner(json_loads(text.c_str(), 0, &err));
  // Borrowed from owner, as are the values json_object_get returns, so owner must outlive them
  // all.
  json_t* const root = owner.get();
  ASSERT_TRUE(root) << text;
  EXPECT_STREQ(json_string_value(json_object_get(root, "label")), "lab");
  EXPECT_STREQ(json_string_value(json_object_get(root, "password")), "*****");
  EXPECT_STREQ(json_string_value(json_object_get(root, "power")), "on");
  json_t* nic = json_object_get(json_object_get(root, "nic"), "vmnic1");
  EXPECT_EQ(json_integer_value(json_object_get(nic, "mtu")), 9000);
  EXPECT_STREQ(json_string_value(json_object_get(nic, "mac")), "aa");
  // JSON keys are strings, so the numeric port key 3 is looked up as "3".
  EXPECT_TRUE(json_is_true(json_object_get(json_object_get(json_object_get(root, "port"), "3"), "up")));
}

}  // namespace

namespace {

TEST(ModelTypes, OwningCollectionTakesAReadyMadeEntryOnlyWhenTheKeyIsFree) {
  Ptr<Sample::BigHost> h(new Sample::BigHost("h"));
  Ptr<Sample::Port> special(new Sample::Port("ignored-name"));
  // The entry goes under the key "s", whatever name it was constructed with.
  EXPECT_EQ(h->slotIs("s", special), special);
  EXPECT_EQ(special->parent(), h.ptr());
  // The key is taken, so the entry already there comes back and the new Port is not used.
  EXPECT_EQ(h->slotIs("s", Ptr<Sample::Port>(new Sample::Port("x"))), special);
  // The key "t" is free, so it is the null pointer that is refused.
  EXPECT_THROW(h->slotIs("t", Ptr<Sample::Port>()), Orb::RangeException);
}

// Counts the notifications of the new member kinds.
struct RackWatch : Sample::Rack::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> seen;
  void onOwner() override { seen.push_back("owner"); }
  void onMember() override { seen.push_back("member"); }
  void onSlot() override { seen.push_back("slot"); }
};

TEST(ModelKinds, DerivedTypePassesTheBaseInputsOn) {
  // The address goes on to the base type's constructor; the 4 is Rack's own input.
  Ptr<Sample::Rack> const rack(new Sample::Rack("r", "00:50:56:00:00:09", 4));
  EXPECT_EQ(rack->mac(), "00:50:56:00:00:09");
  EXPECT_EQ(rack->row(), 4u);
  EXPECT_FALSE(Orb::typeKnown("Sample::Rack"));  // needs inputs: not creatable by name
}

TEST(ModelKinds, PlainPointerListAndQueueKeepOrderAndNotify) {
  Ptr<Sample::Rack> const rack(new Sample::Rack("r", "m", 1));
  Ptr<RackWatch> const watch(new RackWatch(rack));
  Ptr<Sample::Host> const a(new Sample::Host("a")), b(new Sample::Host("b"));
  rack->ownerIs(a.ptr());
  rack->ownerIs(a.ptr());
  EXPECT_EQ(rack->owner(), a.ptr());
  rack->memberIs(b);
  rack->memberIs(a);
  // The list takes b a second time, unlike the buddy collection, which is keyed by name.
  rack->memberIs(b);
  rack->slotEnq(7);
  rack->slotEnq(7);
  EXPECT_EQ(rack->members(), (std::vector<Ptr<Sample::Host const>>{b, a, b}));
  EXPECT_EQ(rack->slots(), 2u);
  EXPECT_EQ(rack->slotQueue(), (std::vector<Orb::U16>{7, 7}));
  // Seven mutator calls give six entries: only the repeated owner is silent, while repeats in the
  // list and the queue count as changes.
  EXPECT_EQ(watch->seen, (std::vector<std::string>{"owner", "member", "member", "member", "slot", "slot"}));
  EXPECT_THROW(rack->memberIs(nullptr), std::exception);
  // The refused null left the list as it was.
  EXPECT_EQ(rack->members().size(), 3u);
}

TEST(ModelKinds, ListsAreDumpedInOrderAndPlainPointersNot) {
  Ptr<Sample::Rack> const rack(new Sample::Rack("r", "m", 1));
  Ptr<Sample::Host> const a(new Sample::Host("a"));
  rack->ownerIs(a.ptr());
  rack->memberIs(a);
  rack->slotEnq(3);
  // Queued after 3, so a sorted dump would show up as [1,3].
  rack->slotEnq(1);
  std::string dump = Orb::dumpJsonText(*rack);
  // The dump is indented; removing white space lets the searches below ignore layout. The cast
  // matters because isspace is undefined for negative char values.
  std::erase_if(dump, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  EXPECT_NE(dump.find("\"member\":[\"a\"]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"slot\":[3,1]"), std::string::npos) << dump;
  // Looks for the bare word anywhere in the dump, so no name or value used in this test may
  // contain "owner".
  EXPECT_EQ(dump.find("owner"), std::string::npos) << dump;
}

// The model is a base to derive from; this is the smallest class that completes it, with inherited
// constructors.
struct Card : Sample::CardModel {
  using CardModel::CardModel;
};

TEST(ModelKinds, AModelReportsItsClassNameAndIsNotRegistered) {
  Ptr<Card> const card(new Card("c"));
  // The name comes from the model's schema type, not from this test's own Card, which lives in an
  // unnamed namespace.
  EXPECT_STREQ(card->orbTypeName(), "Sample::Card");
  EXPECT_STREQ(Sample::CardModel::kOrbTypeName, "Sample::Card");
  EXPECT_FALSE(Orb::typeKnown("Sample::Card"));
  EXPECT_FALSE(Orb::typeKnown("Sample::CardModel"));
  EXPECT_STREQ(Sample::Host::kOrbTypeName, "Sample::Host");
}

// Writes down each member it is shown, by kind and name, with what it was given.
struct MemberNotes {
  std::vector<std::string> seen;
  void note(char const* kind, char const* name, std::string const& what = "") {
    // Gives "attr label=lab", or just "secret password" when there is no text, so a null reference
    // shows without "=".
    seen.push_back(std::string(kind) + " " + name + (what.empty() ? "" : "=" + what));
  }
  template <class T>
  void attr(char const* name, T const& v) {
    note("attr", name, Orb::valueToString(v));
  }
  // Leaves the value unnamed and unused, so no secret can get into the notes.
  void secret(char const* name, Orb::String8 const&) { note("secret", name); }
  void ref(char const* name, Ptr<Sample::Host const> const& p) { note("ref", name, p ? p->name().stringValue() : ""); }
  void ptr(char const* name, Sample::Host* p) { note("ptr", name, p ? p->name().stringValue() : ""); }
  void child(char const* name, Ptr<Sample::Port> const& p) { note("child", name, p ? p->name().stringValue() : ""); }
  void list(char const* name, std::vector<Ptr<Sample::Host const>> const& v) {
    // Notes the number of entries, not their names.
    note("list", name, std::to_string(v.size()));
  }
  void queue(char const* name, std::vector<Orb::U16> const& v) { note("queue", name, std::to_string(v.size())); }
  template <class Iterator>
  void keyed(char const* kind, char const* name, Iterator it) {
    std::string keys;
    // Joins the keys with commas in the iterator's own order, so ports 3 and 1 come out as "1,3"
    // from an ascending collection.
    for (; it; ++it) keys += (keys.empty() ? "" : ",") + Orb::valueToString(it.key());
    note(kind, name, keys);
  }
  template <class Iterator>
  void collection(char const* name, Iterator it) {
    // The three iterator callbacks differ only in the kind they note, which shows which one the
    // visit chose.
    keyed("collection", name, it);
  }
  template <class Iterator>
  void values(char const* name, Iterator it) {
    keyed("values", name, it);
  }
  template <class Iterator>
  void refs(char const* name, Iterator it) {
    keyed("refs", name, it);
  }
};

TEST(ModelKinds, VisitingShowsEachMemberOfTheTypeOnceInDeclarationOrderWithItsValue) {
  Ptr<Sample::BigHost> const h(new Sample::BigHost("h"));
  Ptr<Sample::Host> const other(new Sample::Host("other"));
  h->labelIs("lab");
  h->passwordIs("hunter2");
  h->countIs(7);
  h->peerIs(other);
  h->statusIs("st");
  h->nicIs("vmnic1", "aa");
  h->portIs(3);
  h->portIs(1);
  h->tagIs("t", true);
  h->buddyIs(other);
  h->rackIs("r1");
  h->slotIs("s1");
  MemberNotes host;
  // The cast selects Host's own visit; called on the BigHost itself, it shows only what BigHost
  // declares. Covering an entity fully takes one visit per level of its type.
  static_cast<Sample::Host const&>(*h).orbVisitMembers(host);
  // Members never set are shown too, with their defaults: load=0 and power=off.
  EXPECT_EQ(host.seen,
            (std::vector<std::string>{"attr label=lab", "secret password", "attr load=0", "attr power=off",
                                      "attr count=7", "ref peer=other", "child status=st", "collection nic=vmnic1",
                                      "collection port=1,3", "values tag=t", "refs buddy=other"}));
  MemberNotes bigHost;
  h->orbVisitMembers(bigHost);
  EXPECT_EQ(bigHost.seen, (std::vector<std::string>{"attr rack=r1", "collection slot=s1"}));

  Ptr<Sample::Rack> const rack(new Sample::Rack("r", "m", 4));
  rack->ownerIs(other.ptr());
  rack->memberIs(other);
  MemberNotes rackNotes;
  rack->orbVisitMembers(rackNotes);
  // The empty queue still prints "=0", because its size is turned into text first. The mac passed
  // to the base type is not listed, as this visit covers only Rack's own members.
  EXPECT_EQ(rackNotes.seen,
            (std::vector<std::string>{"attr row=4", "ptr owner=other", "list member=1", "queue slot=0"}));
}

}  // namespace
