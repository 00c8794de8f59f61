// The agent object: its factory registered with the framework, its first two stages and its mounts, and
// the single children it owns.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"
#include "platform/agentfw/AgentFactory.h"
#include "platform/ledger/MountGroup.h"
#include "platform/orb/Json.h"

namespace GuestWatch::Test {
namespace {

using GuestWatchAgentTest = AgentWorld;

// Goes through the framework's registry instead of calling agentFactory directly, so it also
// proves that the agent has been registered under the name "GuestWatch".
TEST_F(GuestWatchAgentTest, FrameworkFactoryMakesAnAgentThatRequestsItsSixteenMounts) {
  AgentBase::AgentFactory const factory = AgentBase::agentFactory("GuestWatch");
  ASSERT_TRUE(factory);
  Agent::Ptr const made = Orb::ptrCast<Agent>(factory("GuestWatch"));
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->rootSm());
  EXPECT_FALSE(made->vi());
  EXPECT_EQ(made->sessionId(), "");

  // The slice id has to be set before the two stages, because both build names from it: "abc"
  // becomes "GuestWatch-abc" in doPreInit and "guestwatch-abc" in doInit. The cell path "/x" shows
  // up only in the two command request mounts; the "cell/0" of the net status mount stays as it
  // is.
  made->sliceIdIs("abc");
  made->cellPathIs("/x");
  made->entityManagerIs(em);
  made->doPreInit();
  made->doInit();
  // Retired, so that the completed group does not start it.
  made->orbDoZombieReactors(true);
  run();

  EXPECT_EQ(made->agentLedgerName(), "GuestWatch-abc");
  EXPECT_EQ(made->sessionId(), "guestwatch-abc");
  ASSERT_EQ(em->mountGroups().size(), 1u);
  std::vector<Ledger::Mount> const expected = {
      {"guestwatch/status/session", "Orb::Dir", "wi"},
      {"guestwatch/config/session", "Orb::Dir", "ri"},
      {"guestwatch/slice/enable", "Orb::Dir", "ri"},
      {"guestwatch/slice/running", "Orb::Dir", "wi"},
      {"l2discovery/cdp/config", "Cdp::CdpConfig", "r"},
      {"bridging/config", "Bridging::Config", "r"},
      {"bridging/input/config", "Orb::Dir", "ri"},
      {"interface/status/eth/phy/slice", "Orb::Dir", "ri"},
      {"interface/status/eth/phy/all", "Interface::AllEthPhyIntfStatusDir", "r"},
      {"interface/status/eth/lag", "Interface::EthLagIntfStatusDir", "r"},
      {"bridging/input/dynvlan/allowedvlan/", "Orb::Dir", "wi"},
      {"bridging/input/dynvlan/vlan/", "Orb::Dir", "wi"},
      {"cell/0/sys/net/status", "System::NetStatus", "r"},
      {"sys/event/trigger/guestwatchvm", "Event::Trigger", "w"},
      {"/x/agent/commandRequest/config/guestwatch-abc", "Orb::Dir", "ci"},
      {"/x/agent/commandRequest/status/guestwatch-abc", "Agent::AgentCommandRequestStatus", "wc"},
  };
  // Compares whole vectors, so the order of the mounts counts as well as their paths, types and
  // flags. Reordering the requests in doInit makes this fail.
  EXPECT_EQ(em->mountGroups()[0]->mounts(), expected);
}

// The name decides whether the inventory is kept: the same name returns the held object, another
// name puts a new one in its place.
TEST_F(GuestWatchAgentTest, InventoryIsKeptUnderItsNameAndReplacedUnderAnother) {
  Agent::Ptr const made = agentFactory("GuestWatch");
  VmwareVI::VI::Ptr const vi = made->viIs("vi");
  EXPECT_EQ(made->viIs("vi"), vi);
  EXPECT_EQ(vi->parent(), made.ptr());
  EXPECT_EQ(vi->parentAttr(), "vi");

  VmwareVI::VI::Ptr const other = made->viIs("other");
  EXPECT_NE(other, vi);
  // The test's own pointer keeps the replaced inventory alive, so its cleared link to the agent
  // can still be read.
  EXPECT_EQ(vi->parent(), nullptr);
  EXPECT_EQ(made->viDel(), other);
  EXPECT_EQ(other->parent(), nullptr);
  EXPECT_FALSE(made->vi());
}

TEST_F(GuestWatchAgentTest, AttributeNamesAreTheAgentsOwnAndTheBasesOtherwise) {
  Agent::Ptr const made = agentFactory("GuestWatch");
  EXPECT_EQ(made->attributeString(Agent::kStatusSessionDirAttr), "statusSessionDir");
  EXPECT_EQ(made->attributeString(Agent::kRootSmAttr), "rootSm");
  EXPECT_EQ(made->attributeString(Agent::kOrbAttributeEnd), "");
}

// Contrasts the two ways a root leaves the agent: replaced by rootSmIs it stays switched on,
// removed by rootSmDel it is switched off.
TEST_F(GuestWatchAgentTest, RootIsKeptOnTheSameInputsAndReplacedWithoutSwitchingOffOnOthers) {
  configure();
  start();
  RootSm::Ptr const first = root();
  ASSERT_TRUE(first);
  // inputs() puts back the enable directory that the constructor moved into the reactor. Without
  // that the copy would differ from what the root was built on.
  RootSm::Inputs inputs = first->inputs();
  EXPECT_EQ(agent->rootSmIs(inputs), first);

  // Inputs compare member by member, so one changed text is enough to get a new root.
  inputs.sessionId = "guestwatch-other";
  RootSm::Ptr const second = agent->rootSmIs(inputs);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->initialized());
  EXPECT_TRUE(second->hasNotificationActive());
  EXPECT_TRUE(first->hasNotificationActive());

  EXPECT_EQ(agent->rootSmDel(), second);
  EXPECT_FALSE(second->hasNotificationActive());
  EXPECT_FALSE(agent->rootSm());
}

// The debug dump ("agents/S"): the names and mounted directories by name and the inventory whole; the entity
// manager and the root are no entities and stay out.
TEST_F(GuestWatchAgentTest, DumpShowsTheNamesTheDirectoriesAndTheInventory) {
  configure();
  start();
  // The caller owns the dumped tree and gives it back with json_decref at the end. What
  // json_object_get returns is borrowed from it, so it is neither released here nor used after
  // that.
  json_t* const dump = Orb::dumpJson(*agent);
  std::map<std::string, std::string> texts;
  char const* key;
  json_t* value;
  // Text values are kept and everything else is reduced to "(object)". Comparing the whole map
  // then fails on an attribute too many as well as on one missing.
  json_object_foreach(dump, key, value) texts[key] = json_is_string(value) ? json_string_value(value) : "(object)";
  std::map<std::string, std::string> const expected = {
      {"agentLedgerName", "GuestWatch-abc"},
      {"cellPath", "cell/0"},
      {"sliceId", "abc"},
      {"sessionId", "guestwatch-abc"},
      {"statusSessionDir", "session"},
      {"dynAllowedVlansDir", "allowedvlan"},
      {"vlanIdSetDir", "vlan"},
      {"vi", "(object)"},
  };
  EXPECT_EQ(texts, expected);
  json_t const* const vi = json_object_get(dump, "vi");
  EXPECT_STREQ(json_string_value(json_object_get(vi, "_name")), "vi");
  EXPECT_TRUE(json_is_object(json_object_get(vi, "esxHost")));
  json_decref(dump);
}

// Covers destruction of an agent that has neither root nor inventory: the directory reference
// taken by statusSessionDirIs must still be given back.
TEST_F(GuestWatchAgentTest, AnAgentThatNeverStartedOnlyReleasesItsFields) {
  Orb::Dir::Ptr const dir = statusDir();
  Agent::Ptr made = agentFactory("GuestWatch");
  made->statusSessionDirIs(dir);
  made = nullptr;
  EXPECT_EQ(dir->references(), 2u);  // the state database's and ours
}

}  // namespace
}  // namespace GuestWatch::Test
