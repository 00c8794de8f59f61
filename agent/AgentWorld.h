#pragma once

// Test support: an in-process state database laid out as the switch provides it, the agent of slice
// "abc" started through the agent framework, and the loop in virtual time. Worker threads run no
// requests unless a test asks (deterministic mode), so nothing reaches a vCenter.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/GuestWatchAgent.h"
#include "platform/agentfw/StageDriver.h"
#include "platform/ledger/EntityManager.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch::Test {

inline constexpr char kSlice[] = "abc";
inline constexpr char kSessionId[] = "guestwatch-abc";
inline constexpr char kUrl[] = "sim:vcenter-a";

class AgentWorld : public ::testing::Test {
 public:
  AgentWorld() {
    Orb::exitHandlerIs(Orb::throwProcessExit);
    Orb::traceSettingsIs("GuestWatch");
    VmwareVI::WebServiceThread::deterministicIs(true);
    registerAgent();
  }
  ~AgentWorld() override {
    agent = nullptr;
    VmwareVI::WebServiceThread::deterministicIs(false);
    Orb::traceSettingsIs("");
    Orb::exitHandlerIs({});
  }

  void run() { Orb::activityManager()->runUntilIdle(); }

  Orb::Dir::Ptr dir(std::string const& path) { return em->entityIs<Orb::Dir>(path, "Orb::Dir"); }
  Orb::Dir::Ptr sessionConfig() { return dir(std::string(StatePaths::kConfigSession) + "/" + kSlice); }
  Orb::Dir::Ptr enableDir() { return dir(StatePaths::kSliceEnable); }
  Orb::Dir::Ptr runningDir() { return dir(StatePaths::kSliceRunning); }
  Orb::Dir::Ptr statusDir() { return dir(StatePaths::kStatusSession); }

  // The settings entries, filled before they are entered, as a configuration writer does.
  VmwareVI::ViConfig::Ptr viConfigIs(std::string const& url = kUrl, std::string const& user = "admin",
                                     std::string const& password = "secret") {
    VmwareVI::ViConfig::Ptr const config(new VmwareVI::ViConfig("viConfig"));
    config->urlIs(url);
    config->usernameIs(user);
    config->passwordIs(password);
    sessionConfig()->entityPtrIs("viConfig", config);
    return config;
  }
  VmwareVI::VsConfig::Ptr vsConfigIs(std::string const& url, std::string const& user, std::string const& password) {
    VmwareVI::VsConfig::Ptr const config(new VmwareVI::VsConfig("vsConfig"));
    config->urlIs(url);
    config->usernameIs(user);
    config->passwordIs(password);
    sessionConfig()->entityPtrIs("vsConfig", config);
    return config;
  }
  void enable() { enableDir()->entityIs(kSlice, "Orb::Dir"); }
  void markRunning() { runningDir()->entityIs(kSlice, "Orb::Dir"); }
  bool running() { return bool(runningDir()->entityPtr(kSlice)); }

  // The slice enabled with a vCenter configuration.
  void configure() {
    enable();
    viConfigIs();
  }

  // Makes the agent through the framework, which queues its stages on the loop.
  void launch() { agent = Orb::ptrCast<Agent>(AgentBase::agentStart("GuestWatch", "GuestWatch", kSlice, em)); }
  // ...and runs them.
  void start() {
    launch();
    run();
  }

  // The status the process ends with while `f` runs; -1000 when it does not end.
  static int exitStatusOf(std::function<void()> const& f) {
    try {
      f();
    } catch (Orb::ProcessExit const& e) {
      return e.status;
    }
    return kNoExit;
  }
  static constexpr int kNoExit = -1000;

  // A SOAP thread of a connection of its own, for inputs that must differ.
  VmwareVI::SoapThread::Ptr newSoapThread() {
    return VmwareVI::soapThreadFactory(VmwareVI::vmwareVISmFactory(VmwareVI::soapStatusFactory("soap"),
                                                                   VmwareVI::sessionStatusFactory("session"), "Test",
                                                                   nullptr, nullptr, false));
  }

  Status::Ptr status() { return statusDir()->entityPtr<Status>(kSlice); }
  RootSm::Ptr root() { return agent->rootSm(); }

  bool traced(std::string const& message) const {
    for (auto const& r : capture.records())
      if (r.message == message) return true;
    return false;
  }

  Orb::TestLoop testLoop{1000.0};
  Ledger::EntityManager::Ptr em{new Ledger::EntityManager};
  Agent::Ptr agent;
  Orb::TraceCapture capture;
};

}  // namespace GuestWatch::Test
