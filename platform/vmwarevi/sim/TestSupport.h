#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/Sim.h"

// What the tests of the library and of its simulated backends share.
namespace VmwareVI::Sim {

// A scenario text in a file of its own, removed again with the object.
class TestScenarioFile {
 public:
  explicit TestScenarioFile(std::string const& text) {
    char name[] = "/tmp/gw-scenario-XXXXXX";
    int const fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    std::ofstream(path_) << text;
  }
  ~TestScenarioFile() { unlink(path_.c_str()); }
  TestScenarioFile(TestScenarioFile const&) = delete;
  TestScenarioFile& operator=(TestScenarioFile const&) = delete;

  std::string const& path() const { return path_; }
  std::string url() const { return "sim:" + path_; }

 private:
  std::string path_;
};

// A test's start: the loop in virtual time from `start`, threads in the given mode, no simulation running
// and the "sim" backends known. Made before anything else of the test.
struct TestWorld {
  explicit TestWorld(bool deterministic, double start = 0.0) : testLoop(start) {
    WebServiceThread::deterministicIs(deterministic);
    forgetSimulations();
    registerBackends();
  }
  ~TestWorld() { WebServiceThread::deterministicIs(false); }
  TestWorld(TestWorld const&) = delete;
  TestWorld& operator=(TestWorld const&) = delete;

  Orb::TestLoop testLoop;
};

// Runs the loop until `done` holds, for at most ten seconds of real time; false when it never does.
inline bool loopUntil(std::function<bool()> const& done) {
  auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    Orb::activityManager()->runOnce(0.01);
  }
  return true;
}

// Every session state a status takes.
struct SessionLog : SessionStatus::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<int> states;
  void onSessionState() override { states.push_back(notifier()->sessionState()); }
};

// The synchronisation batch as the agent builds it; `scopePath` is the network scopes' resource.
inline BatchedRestRequest::Ptr synchronize(char const* scopePath = "/api/2.0/vdn/scopes") {
  auto const batch = batchedRestRequestFactory("Sychronize", VsDataType::synchronize, RestRequestType::get);
  struct Member {
    char const* name;
    VsDataType what;
    char const* path;
  };
  Member const members[] = {
      {"Cluster", VsDataType::cluster, "/api/2.0/vdn/map/cluster"},
      {"MulticastAddressRange", VsDataType::multicastAddressRange, "/api/2.0/vdn/config/multicasts"},
      {"NetworkScope", VsDataType::networkScope, scopePath},
      {"VniRange", VsDataType::vniRange, "/api/2.0/vdn/config/segments"},
      {"VxlanSegment", VsDataType::vxlanSegment, "/api/2.0/vdn/virtualwires"}};
  for (auto const& m : members) {
    auto const r = restRequestFactory(m.name, m.what, RestRequestType::get);
    r->resourcePathIs(m.path);
    batch->restRequestIs(r);
  }
  return batch;
}

inline RestRequest::Ptr heartbeat() {
  auto const r = restRequestFactory("HeartBeat", VsDataType::heartBeat, RestRequestType::get);
  r->resourcePathIs("/api/2.0/global/heartbeat");
  return r;
}

}  // namespace VmwareVI::Sim
