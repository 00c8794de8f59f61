#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vmwarevi/Backend.h"
#include "platform/vmwarevi/sim/Scenario.h"

namespace VmwareVI::Sim {

// A scenario running: the simulated vCenter that every connection to its file talks to. It starts when it
// is made; the timeline's changes become due as the activity clock passes their times (virtual time in
// tests), and are played on its inventory when a call comes. Each session keeps how many changes it has
// seen. Thread-safe: the workers of several connections call it at once.
class Simulation {
 public:
  explicit Simulation(std::shared_ptr<Scenario const> scenario);

  Scenario const& scenario() const { return *scenario_; }
  // The activity-clock time at which the scenario's time 0 lies.
  double start() const { return start_; }

  // Empty when vCenter answers now; the fault names the call.
  Outcome answers(char const* rpc) const;
  // The whole inventory; afterwards `seen` counts every change played.
  Result<Data::Inventory> retrieve(std::size_t& seen);
  // The changes after `seen`, waiting up to `maxWait` seconds for the first one.
  Result<Data::Updates> waitForUpdates(std::size_t& seen, double maxWait, Pause& pause);
  // The neighbours of the NICs of the hosts the inventory holds now.
  Result<std::vector<Data::HostHints>> hints(std::vector<std::string> const& hostKeys);

  // The counters of the ports of switch `dvsKey` that a VM's NIC is on now, for the keys asked; others
  // are left out.
  Result<std::map<std::string, OrbDvPortStat>> dvPorts(std::string const& dvsKey,
                                                       std::vector<std::string> const& portKeys);

  // The vShield manager's segments now: the scenario's, as the timeline has changed them by this time.
  std::vector<Data::VxlanSegment> const& segments() const;

  // A message posted to vCenter's event list: when (seconds after the start), on which object, what.
  struct Event {
    double time;
    std::string entity;
    std::string message;
    friend bool operator==(Event const&, Event const&) = default;
  };
  // Enters the message, on the object its reference names when the inventory has it, else on the root
  // folder, and writes it to the scenario's event log.
  Outcome logEvent(LogMsg const& msg);
  // Every message entered, in order.
  std::vector<Event> events() const;

 private:
  // Under the lock.
  void advance(double now);
  bool down(double now) const;
  // The time of the next change or outage after `now`; +infinity when there is none.
  double nextEvent(double now) const;
  Fault noAnswer(char const* rpc) const;

  std::shared_ptr<Scenario const> scenario_;
  double start_;
  mutable std::mutex mutex_;
  Model model_;
  std::size_t played_ = 0;
  std::vector<Event> events_;
};

}  // namespace VmwareVI::Sim
