#pragma once

// Tests: the inputs of a session state machine, in virtual time with deterministic worker threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Dir.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

namespace GuestWatch::SessionTest {

// Serves no request: the session only hands the threads on.
template <class Handler>
class Idle : public Handler {
 public:
  Idle() : Handler("idle") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const&) override { return {}; }
};

struct Inputs {
  explicit Inputs(double start = 0.0) : testLoop(start) { VmwareVI::WebServiceThread::deterministicIs(true); }
  // The switch is static and is turned off outright, not put back to its earlier value: of two
  // overlapping objects, the first to go switches it off for the other.
  ~Inputs() { VmwareVI::WebServiceThread::deterministicIs(false); }
  Inputs(Inputs const&) = delete;
  Inputs& operator=(Inputs const&) = delete;

  // Built and switched on by the factory.
  GuestWatchSessSm::Ptr session() const { return guestWatchSessSmFactory(sessionInputs()); }
  // Constructed only: not initialised.
  GuestWatchSessSm::Ptr constructed() const { return GuestWatchSessSm::Ptr(new GuestWatchSessSm(sessionInputs())); }
  // Reads the members at each call, so a test can replace or null one, such as eventTrigger, and
  // the next session gets the new value.
  GuestWatchSessSm::Inputs sessionInputs() const {
    return {.vi = vi,
            .status = status,
            .sessionConfig = sessionConfig,
            .bridgingConfig = bridgingConfig,
            .soapThread = soapThread,
            .restThread = restThread,
            .cliRequestDir = cliRequestDir,
            .cliRequestStatus = cliRequestStatus,
            .eventTrigger = eventTrigger,
            .triggerClock = clock};
  }

  Orb::TestLoop testLoop;
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Status::Ptr status{new Status("session")};
  Orb::Ptr<Orb::Dir const> sessionConfig{new Orb::Dir("config")};
  Orb::Ptr<Bridging::Config const> bridgingConfig{new Bridging::Config("bridging")};
  VmwareVI::SoapThread::Ptr soapThread = VmwareVI::soapThreadFactory(Orb::Ptr(new Idle<VmwareVI::SoapRequestHandler>));
  VmwareVI::RestThread::Ptr restThread = VmwareVI::restThreadFactory(Orb::Ptr(new Idle<VmwareVI::RestRequestHandler>));
  Orb::Dir::Ptr cliRequestDir{new Orb::Dir("cli")};
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus{new ::Agent::AgentCommandRequestStatus("cliStatus")};
  Orb::Ptr<Event::Trigger> eventTrigger{new Event::Trigger("guestwatchvm")};
  Orb::Ptr<Orb::Clock const> clock = Orb::activityManager()->config()->clock();
};

// The messages traced at levels 8 and 9 (or as `spec` says) by the session's source files while it lives.
class Traces {
 public:
  explicit Traces(char const* spec = "GuestWatch/8-9") { Orb::traceSettingsIs(spec); }
  ~Traces() { Orb::traceSettingsIs(""); }
  Traces(Traces const&) = delete;
  Traces& operator=(Traces const&) = delete;

  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (auto const& r : capture_.records())
      if (r.enabled && r.file == Orb::String8("GuestWatchSessSm")) texts.push_back(r.message.stringValue());
    return texts;
  }
  // Drops nothing: with five messages so far skip_ becomes 5, and after two more recent() returns
  // those two while messages() returns all seven.
  void clear() { skip_ = messages().size(); }
  // The messages since the last clear().
  std::vector<std::string> recent() const {
    auto all = messages();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(skip_), all.end());
  }

 private:
  Orb::TraceCapture capture_;
  std::size_t skip_ = 0;
};

// A row of a folder's table of trace texts: a scenario, and what it traces, word for word and in that order.
// The tests of the behaviour look at what the machines made, placed or queued; each text is checked here once.
struct TracedTexts {
  char const* scenario;
  std::function<void()> run;
  std::vector<std::string> texts;
};

// Runs each row with every trace level on; a row whose texts are not all traced, in their order, fails.
inline void expectTraced(std::vector<TracedTexts> const& rows) {
  for (auto const& row : rows) {
    Traces const traces("GuestWatch/0-9");
    row.run();
    auto const messages = traces.messages();
    auto at = messages.begin();
    for (auto const& text : row.texts) {
      at = std::find(at, messages.end(), text);
      if (at == messages.end()) {
        ADD_FAILURE() << row.scenario << ": not traced in its order: \"" << text << "\"";
        break;
      }
      ++at;
    }
  }
}

}  // namespace GuestWatch::SessionTest
