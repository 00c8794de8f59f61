// Worker threads: queue order, deterministic runs, coalescing, wake-up time, waits on the activity clock,
// and stopping when the last reference goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Orb::Ptr;
using Sim::loopUntil;

// What the work of the probe's requests saw, shared with the test whatever becomes of the probe.
struct Seen {
  // Atomic because with a real worker the job sets these flags on the worker thread while the test
  // polls them on its own.
  std::atomic<bool> working{false};
  std::atomic<bool> done{false};
  std::atomic<bool> slept{false};
  std::atomic<bool> probeGone{false};
};

// Serves every request by running `work` (if set) and posting the request's name.
class Probe : public SoapRequestHandler {
 public:
  Probe(std::shared_ptr<Seen> seen, std::function<void(Worker&)> work = nullptr)
      : SoapRequestHandler("probe"), seen_(std::move(seen)), work_(std::move(work)) {}
  // The flag lives in the shared Seen, not in the probe, so a test can still read it after the
  // last reference to the probe has gone.
  ~Probe() override { seen_->probeGone = true; }

  std::vector<std::string> applied;

  Job jobFor(Orb::Ptr<WebServiceRequest const> const& request) override {
    // The job holds the probe by bare pointer, so the probe must live until the job has run; the
    // name is copied, so the request need not.
    return [this, name = request->name().stringValue()](Worker& w) {
      seen_->working = true;
      if (work_) work_(w);
      // The post takes a counted reference, which keeps the probe alive until the post has been
      // run or dropped. `applied` is changed only here, on the loop thread, and so needs no lock.
      w.post([self = Orb::Ptr<Probe>(this), name] { self->applied.push_back(name); });
      // Set after the post: whoever sees `done` knows that the result is already queued on the
      // loop.
      seen_->done = true;
    };
  }
  // Requests named "same" do the same work.
  bool coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const override {
    // Two waiting requests called "a" are both kept; only the name "same" is treated as a repeat.
    return queued.name() == added.name() && added.name() == Orb::Name("same");
  }

 private:
  std::shared_ptr<Seen> seen_;
  std::function<void(Worker&)> work_;
};

Ptr<WebServiceRequest const> request(char const* name) { return connectRequestFactory(name); }

struct ThreadTest : ::testing::Test {
  // The clock starts at 100.0, from which the wake-up times and waits below are reckoned.
  explicit ThreadTest(bool deterministic = true) : world(deterministic, 100.0) {}
  Sim::TestWorld world;
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

struct DeterministicThreadTest : ThreadTest {
  Ptr<Probe> probe{new Probe(seen)};
  SoapThread::Ptr thread = soapThreadFactory(probe);
};

TEST_F(DeterministicThreadTest, RequestsRunInOrderOnePerStepWithTheirResultsApplied) {
  for (char const* name : {"a", "b", "c"}) thread->addWebServiceRequest(request(name));
  EXPECT_EQ(thread->webServiceRequests(), 3u);
  EXPECT_TRUE(thread->runNextRequest());
  EXPECT_EQ(probe->applied, std::vector<std::string>{"a"});
  EXPECT_EQ(WebServiceThread::runAllRequests(), 2u);
  EXPECT_EQ(probe->applied, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(thread->runNextRequest());
}

TEST_F(DeterministicThreadTest, RunAllServesEveryThreadInTurn) {
  Ptr<Probe> other(new Probe(seen));
  auto const second = soapThreadFactory(other);
  thread->addWebServiceRequest(request("a1"));
  thread->addWebServiceRequest(request("a2"));
  second->addWebServiceRequest(request("b1"));
  // Two requests of the first thread and one of the second make 3. Each probe must see its own
  // requests only.
  EXPECT_EQ(WebServiceThread::runAllRequests(), 3u);
  EXPECT_EQ(probe->applied, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(other->applied, std::vector<std::string>{"b1"});
}

TEST_F(DeterministicThreadTest, ARequestLikeOneStillWaitingIsDropped) {
  thread->addWebServiceRequest(request("same"));
  thread->addWebServiceRequest(request("same"));
  thread->addWebServiceRequest(request("other"));
  EXPECT_EQ(thread->webServiceRequests(), 2u);
  thread->runNextRequest();
  // The first "same" has been taken up and only "other" waits, so this one has no twin in the
  // queue and is kept: 2 again.
  thread->addWebServiceRequest(request("same"));
  EXPECT_EQ(thread->webServiceRequests(), 2u);
  thread->clearWebServiceRequests();
  EXPECT_EQ(thread->webServiceRequests(), 0u);
}

TEST_F(DeterministicThreadTest, TheWakeUpTimeIsWhenTheWorkerLastTookARequestUp) {
  // A new thread starts with the clock's time at its making, before it has served anything.
  EXPECT_EQ(thread->wakeUpTime(), 100.0);
  thread->wakeUpTimeIs(5.0);
  EXPECT_EQ(thread->wakeUpTime(), 5.0);
  thread->addWebServiceRequest(request("a"));
  // Moving the clock alone wakes nothing: the time stays 5.0 until a request is taken up.
  Orb::activityManager()->advanceTo(130.0);
  EXPECT_EQ(thread->wakeUpTime(), 5.0);
  thread->runNextRequest();
  EXPECT_EQ(thread->wakeUpTime(), 130.0);
  EXPECT_EQ(thread->name(), Orb::Name("probe"));
}

TEST_F(DeterministicThreadTest, AWaitDoesNotBlockTheLoopThread) {
  std::vector<bool> waited;
  Ptr<Probe> sleeper(new Probe(seen, [&](Worker& w) {
    // The clock stands at 100.0, so this wait is already due and gives true; the next, far ahead,
    // gives false without blocking.
    waited.push_back(w.sleepUntil(100.0));
    waited.push_back(w.sleepUntil(1e9));
  }));
  auto const t = soapThreadFactory(sleeper);
  t->addWebServiceRequest(request("a"));
  t->runNextRequest();
  EXPECT_EQ(waited, (std::vector<bool>{true, false}));
}

struct RealThreadTest : ThreadTest {
  RealThreadTest() : ThreadTest(false) {}
};

TEST_F(RealThreadTest, AWaitEndsWhenTheActivityClockReachesItsTime) {
  Ptr<Probe> probe(new Probe(seen, [s = seen](Worker& w) { s->slept = w.sleepUntil(110.0); }));
  auto const thread = soapThreadFactory(probe);
  thread->addWebServiceRequest(request("a"));
  // `working` is set before the job begins to wait, so this shows only that the job has started.
  // With the clock at 100.0 the wait for 110.0 cannot have ended.
  ASSERT_TRUE(loopUntil([&] { return seen->working.load(); }));
  Orb::activityManager()->runUntilIdle();
  EXPECT_FALSE(seen->done);
  Orb::activityManager()->advanceTo(110.0);
  ASSERT_TRUE(loopUntil([&] { return !probe->applied.empty(); }));
  EXPECT_TRUE(seen->slept);
  EXPECT_EQ(thread->wakeUpTime(), 110.0);
}

TEST_F(RealThreadTest, AReleasedThreadIsJoinedAndCutsItsWaitShort) {
  Ptr<Probe> probe(new Probe(seen, [s = seen](Worker& w) { s->slept = w.sleepUntil(1e9); }));
  SoapThread::Ptr thread = soapThreadFactory(probe);
  thread->addWebServiceRequest(request("a"));
  thread->addWebServiceRequest(request("b"));
  // From here the test holds the probe only through the thread, so `probeGone` can show that the
  // thread released it.
  probe = nullptr;
  ASSERT_TRUE(loopUntil([&] { return seen->working.load(); }));
  // Blocks until the worker is joined. The wait for 1e9 is cut short and returns false, but the
  // job still runs to its end and sets `done`.
  thread = nullptr;
  // Joined: the work has ended, and the thread let its handler go.
  EXPECT_TRUE(seen->done);
  EXPECT_FALSE(seen->slept);
  // The job's post holds a reference to the probe, so the loop is run before the probe is expected
  // to be gone.
  Orb::activityManager()->runUntilIdle();
  EXPECT_TRUE(seen->probeGone);
}

TEST_F(RealThreadTest, TheResultsOfAReleasedThreadAreDropped) {
  Ptr<Probe> probe(new Probe(seen));
  SoapThread::Ptr thread = soapThreadFactory(probe);
  thread->addWebServiceRequest(request("a"));
  // Without running the loop, so that the result stays queued there.
  auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen->done && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(seen->done);
  thread = nullptr;
  Orb::activityManager()->runUntilIdle();
  // The test kept its own reference to the probe, so the list can still be read; the queued post
  // must not have reached it.
  EXPECT_TRUE(probe->applied.empty());
}

}  // namespace
