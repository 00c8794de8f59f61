/*
 * Checks that a directory creates, replaces and removes entries by type name, tells its reactors
 * about each change, and can be written to JSON and read back. The sample host serves as an entry
 * that itself holds attributes and child entities, so nested dumps are covered too. The shallow
 * dump is tried on the directory first and then on the host, to show that each dump stops one
 * level down.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/orb/Dir.h"
#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/SampleModel.h"

namespace {

using Orb::Dir;
using Orb::Ptr;

// Overrides only the form that names the entry, so seen holds one name per change, in order.
struct DirWatcher : Dir::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> seen;
  void onEntityPtr(Orb::Name const& n) override { seen.push_back(n.stringValue()); }
};

TEST(Dir, EntriesByTypeNameAreTypedAndNotified) {
  Ptr<Dir> dir(new Dir("d"));
  Ptr<DirWatcher> w(new DirWatcher(dir));
  auto host = dir->entityIs<Sample::Host>("h", "Sample::Host");
  ASSERT_TRUE(host);
  EXPECT_EQ(dir->entityIs("h", "Sample::Host"), host);  // an entry of that type stays
  EXPECT_EQ(dir->entityPtr<Sample::Host>("h"), host);
  EXPECT_FALSE(dir->entityPtr<Sample::Port>("h"));  // another type reads as absent
  auto port = dir->entityIs("h", "Sample::Port");   // creating over it leaves the asked type
  EXPECT_TRUE(dir->entityPtr<Sample::Port>("h"));
  // The replaced host lives on through this test's reference, but the directory is no longer its
  // parent.
  EXPECT_EQ(host->parent(), nullptr);
  EXPECT_FALSE(dir->entityIs("x", "No::Such"));
  EXPECT_FALSE(dir->entityDel("absent"));
  EXPECT_EQ(dir->entityDel("h"), port);
  // One each for creating, replacing and removing h; the repeated, unknown and absent requests
  // tell nobody.
  EXPECT_EQ(w->seen, (std::vector<std::string>{"h", "h", "h"}));
}

TEST(Dir, DumpAndLoadRoundTripNestedEntries) {
  Ptr<Dir> dir(new Dir("root"));
  auto sub = dir->entityIs<Dir>("sub", "Orb::Dir");
  auto host = sub->entityIs<Sample::Host>("h1", "Sample::Host");
  host->labelIs("rack 4");
  host->passwordIs("secret");
  host->powerIs(Sample::Power::on);
  // Needs more than 32 bits: cut to 32, it would come back as 0.
  host->countIs(1ull << 40);
  host->statusIs("vCenter")->speedIs(2);
  host->nicIs("vmnic0", "00:50:56:01:02:03")->mtuIs(1500);
  host->portIs(7)->upIs(true);
  host->tagIs("blue", true);
  dir->entityPtrIs("listed", nullptr);

  Orb::JsonOwner const saved(Orb::dumpJson(*dir));
  Ptr<Dir> restored(new Dir("root"));
  restored->orbLoadAttributes(saved.get());

  auto h = restored->entityPtr<Dir>("sub")->entityPtr<Sample::Host>("h1");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->label(), "rack 4");
  EXPECT_EQ(h->password(), "");  // secrets are not written, so not restored
  EXPECT_EQ(h->power(), Sample::Power::on);
  EXPECT_EQ(h->count(), 1ull << 40);
  EXPECT_EQ(h->status()->name(), "vCenter");
  EXPECT_EQ(h->status()->speed(), 2u);
  EXPECT_EQ(h->nic("vmnic0")->mac(), "00:50:56:01:02:03");
  EXPECT_EQ(h->nic("vmnic0")->mtu(), 1500u);
  EXPECT_TRUE(h->port(7)->up());
  EXPECT_TRUE(h->tag("blue"));
  EXPECT_TRUE(restored->listed("listed"));
  // Only the source still has a password. Clearing it gives both trees the same values before
  // their texts are compared, which also covers attributes not checked above.
  host->passwordIs("");
  EXPECT_EQ(Orb::dumpJsonText(*restored), Orb::dumpJsonText(*dir));
}

// What a shallow dump leaves out of each held entity is found again through the object that stands for it.
TEST(Dir, AShallowDumpListsEachHeldEntityInPlaceOfItsDump) {
  Ptr<Dir> dir(new Dir("d"));
  auto host = dir->entityIs<Sample::Host>("h", "Sample::Host");
  host->labelIs("rack 4");
  host->statusIs("vCenter")->speedIs(2);
  auto const nic = host->nicIs("vmnic0", "00:50:56:01:02:03");
  dir->entityPtrIs("listed", nullptr);

  std::vector<Orb::HeldEntity> held;
  Orb::JsonOwner const shallow(Orb::dumpJsonShallow(*dir, held));
  // Only the host counts: the listed name has no entity, and the host's status and nic are left to
  // the host's own dump below.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].entity, host.ptr());
  // Compares pointers, not content: the stand is the very node inside the dumped tree, so a holder
  // of it can find the entity's place.
  EXPECT_EQ(json_object_get(shallow.get(), "h"), held[0].stand.get());
  EXPECT_TRUE(json_is_null(json_object_get(shallow.get(), "listed")));
  char* stand = json_dumps(held[0].stand.get(), JSON_COMPACT);
  EXPECT_STREQ(stand, R"({"_type":"Sample::Host"})");
  // json_dumps returns allocated text that the caller must free.
  std::free(stand);

  held.clear();
  Orb::JsonOwner const own(Orb::dumpJsonShallow(*host, held));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].entity, host->status().ptr());
  EXPECT_EQ(json_object_get(own.get(), "status"), held[0].stand.get());
  EXPECT_EQ(json_object_get(held[0].stand.get(), "speed"), nullptr);
  EXPECT_EQ(held[1].entity, nic.ptr());
  // An entity in a collection stands one level deeper, under the collection's name and then its
  // key.
  EXPECT_EQ(json_object_get(json_object_get(own.get(), "nic"), "vmnic0"), held[1].stand.get());
  EXPECT_STREQ(json_string_value(json_object_get(own.get(), "label")), "rack 4");
  // Dumps after it are whole again.
  Orb::JsonOwner const whole(Orb::dumpJson(*host));
  EXPECT_EQ(json_integer_value(json_object_get(json_object_get(whole.get(), "status"), "speed")), 2);
}

}  // namespace
