// The stage driver: context first, then doPreInit, doInit and doMountsComplete, each on the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/agentfw/StageDriver.h"
#include "platform/agentfw/TestAgent.h"
#include "platform/orb/Exception.h"

namespace {

using AgentTest::journal;
using AgentTest::TestAgent;
using Strings = std::vector<std::string>;

struct StageDriverTest : ::testing::Test, AgentTest::AgentFixture {};

// The empty journal after agentStart shows that no stage runs inside the call, while the context
// can already be read.
TEST_F(StageDriverTest, StagesRunInOrderOnTheLoopWithSliceCellAndEntityManagerSetBefore) {
  auto agent = AgentBase::agentStart("Test", "Test-abc", "abc", em);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(agent->name(), "Test-abc");
  EXPECT_EQ(agent->sliceId(), "abc");
  EXPECT_EQ(agent->cellPath(), "cell/0");
  EXPECT_EQ(agent->entityManager(), em);

  Orb::activityManager()->runUntilIdle();
  // The last line does not come from the posted stages: it follows from the mount group that the
  // agent closes in doInit.
  EXPECT_EQ(journal(), (Strings{"doPreInit abc cell/0 em", "doInit abc cell/0 em", "doMountsComplete abc cell/0 em"}));
  EXPECT_EQ(agent->agentLedgerName(), "GuestWatch-abc");
  EXPECT_TRUE(em->getEntity<Orb::Dir>("guestwatch/slice/running/abc"));
}

// Agent "a" is retired before the loop runs and gets no stage. Agent "b" is retired at the end of
// doInit, with its mount group closed, and must get no doMountsComplete.
TEST_F(StageDriverTest, ARetiredAgentGetsNoFurtherStage) {
  auto early = AgentBase::agentStart("Test", "Test-a", "a", em);
  AgentBase::agentStop(early);
  AgentTest::afterInit() = [](TestAgent& self) { AgentBase::agentStop(&self); };
  auto late = AgentBase::agentStart("Test", "Test-b", "b", em);
  Orb::activityManager()->runUntilIdle();
  // Both agents are still held by local variables, so no "destroyed" line appears here.
  EXPECT_EQ(journal(), (Strings{"doPreInit b cell/0 em", "doInit b cell/0 em"}));
  EXPECT_FALSE(em->getEntity("guestwatch/slice/running/b"));
}

TEST_F(StageDriverTest, AnUnknownFactoryOrAnEmptyAgentIsRefused) {
  EXPECT_THROW(AgentBase::agentStart("Nope", "x", "x", em), Orb::RangeException);
  // This factory passes the lookup but makes nothing, so the refusal comes from the check of its
  // result.
  AgentBase::agentFactoryIs("Empty", [](Orb::Name) { return AgentBase::CAgent::Ptr(); });
  try {
    AgentBase::agentStart("Empty", "x", "x", em);
    ADD_FAILURE();
  } catch (Orb::RangeException const& e) {
    // Both refusals throw the same type; the text tells them apart.
    EXPECT_STREQ(e.what(), "null ValidPtr");
  }
  // An empty function erases the registration, which would otherwise outlive this test in the
  // process-wide table.
  AgentBase::agentFactoryIs("Empty", {});
  EXPECT_FALSE(AgentBase::agentFactory("Empty"));
}

}  // namespace
