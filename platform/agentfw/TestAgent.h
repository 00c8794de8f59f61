#pragma once

// Test support: an agent that writes its stages into a journal and follows its enable entry as a real
// agent does (on removal it deletes its running marker itself).

#include <functional>
#include <string>
#include <vector>

#include "platform/agentfw/AgentFactory.h"
#include "platform/agentfw/CAgent.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Reactor.h"
#include "platform/orb/TestLoop.h"

namespace AgentTest {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

class TestAgent;

// Runs at the end of every test agent's doInit, once its mount group is closed.
inline std::function<void(TestAgent&)>& afterInit() {
  static std::function<void(TestAgent&)> hook;
  return hook;
}

class TestAgent : public AgentBase::CAgent {
 public:
  static constexpr char const* kEnableDir = StatePaths::kSliceEnable;
  static constexpr char const* kRunningDir = StatePaths::kSliceRunning;

  using CAgent::CAgent;
  ~TestAgent() override { journal().push_back("destroyed " + sliceId().stringValue()); }

  void doPreInit() override {
    note("doPreInit");
    agentLedgerNameIs("GuestWatch-" + sliceId().stringValue());
  }
  void doInit() override {
    note("doInit");
    auto group = entityManager()->getMountGroup(this);
    group->doMount({kEnableDir, "Orb::Dir", "ri"});
    group->doMount({kRunningDir, "Orb::Dir", "wi"});
    group->doClose(false, "", 0.0);
    if (afterInit()) afterInit()(*this);
  }
  void doMountsComplete(Ledger::MountStatus status, Ledger::EntityManager::Ptr const& em) override {
    note(status.ok() && em == entityManager() ? "doMountsComplete" : "doMountsComplete failed");
    running_ = em->getEntity<Orb::Dir>(kRunningDir);
    running_->entityIs(sliceId(), "Orb::Dir");
    watch_ = Orb::Ptr<EnableWatch>(new EnableWatch(em->getEntity<Orb::Dir const>(kEnableDir), this));
  }

  void handleEnableEntry(Orb::Name const& name) {
    if (name != Orb::Name(sliceId()) || watch_->notifier()->entityPtr(name)) return;
    journal().push_back("saw removal " + sliceId().stringValue());
    running_->entityDel(name);
  }

 private:
  struct EnableWatch : Orb::Reactor<TestAgent, Orb::Dir::NotifieeConst> {
    using Reactor::Reactor;
    void onEntityPtr(Orb::Name const& name) override {
      forward([&](TestAgent& agent) { agent.handleEnableEntry(name); });
    }
  };

  void note(std::string const& stage) {
    journal().push_back(stage + " " + sliceId().stringValue() + " " + cellPath().stringValue() +
                        (entityManager() ? " em" : " no em"));
  }

  Orb::Dir::Ptr running_;
  Orb::Ptr<EnableWatch> watch_;
};

// Registers the test agent as the factory "Test" and gives each test a clean loop and journal.
struct AgentFixture {
  AgentFixture() {
    journal().clear();
    afterInit() = nullptr;
    AgentBase::agentFactoryIs("Test", [](Orb::Name name) { return AgentBase::CAgent::Ptr(new TestAgent(name)); });
  }
  ~AgentFixture() { AgentBase::agentFactoryIs("Test", {}); }

  Orb::TestLoop testLoop;
  Ledger::EntityManager::Ptr em{new Ledger::EntityManager};
};

}  // namespace AgentTest
