#include "platform/vmwarevi/sim/Simulation.h"

#include <algorithm>
#include <limits>

#include "platform/orb/Clock.h"

namespace VmwareVI::Sim {

Simulation::Simulation(std::shared_ptr<Scenario const> scenario)
    : scenario_(std::move(scenario)), start_(Orb::now()), model_(scenario_->initial) {}

void Simulation::advance(double now) {
  auto const& changes = scenario_->changes;
  for (; played_ < changes.size() && start_ + changes[played_].at <= now; ++played_)
    model_.apply(changes[played_].update);
}

bool Simulation::down(double now) const {
  return std::any_of(scenario_->outages.begin(), scenario_->outages.end(),
                     [&](Outage const& o) { return start_ + o.from <= now && now < start_ + o.until; });
}

double Simulation::nextEvent(double now) const {
  double next = std::numeric_limits<double>::infinity();
  if (played_ < scenario_->changes.size()) next = start_ + scenario_->changes[played_].at;
  for (auto const& o : scenario_->outages)
    if (start_ + o.from > now) next = std::min(next, start_ + o.from);
  return next;
}

Fault Simulation::noAnswer(char const* rpc) const {
  return Fault{Fault::Kind::unreachable, rpc, "No answer from vCenter sim:" + scenario_->file};
}

Outcome Simulation::answers(char const* rpc) const {
  std::lock_guard lock(mutex_);
  if (down(Orb::now())) return noAnswer(rpc);
  return std::nullopt;
}

Result<Data::Inventory> Simulation::retrieve(std::size_t& seen) {
  std::lock_guard lock(mutex_);
  double const now = Orb::now();
  if (down(now)) return noAnswer("RetrievePropertiesEx");
  advance(now);
  seen = played_;
  return model_.snapshot();
}

Result<Data::Updates> Simulation::waitForUpdates(std::size_t& seen, double maxWait, Pause& pause) {
  double const deadline = Orb::now() + maxWait;
  for (;;) {
    double wake;
    {
      std::lock_guard lock(mutex_);
      double const now = Orb::now();
      if (down(now)) return noAnswer("WaitForUpdatesEx");
      advance(now);
      if (seen < played_) {
        Data::Updates updates;
        updates.reserve(played_ - seen);
        for (; seen < played_; ++seen) updates.push_back(scenario_->changes[seen].update);
        return updates;
      }
      if (now >= deadline) return Data::Updates();
      wake = std::min(deadline, nextEvent(now));
    }
    if (!pause.sleepUntil(wake)) return Data::Updates();
  }
}

Result<std::vector<Data::HostHints>> Simulation::hints(std::vector<std::string> const& hostKeys) {
  std::lock_guard lock(mutex_);
  double const now = Orb::now();
  if (down(now)) return noAnswer("QueryNetworkHint");
  advance(now);
  std::vector<Data::HostHints> out;
  for (auto const& key : hostKeys) {
    if (!model_.hosts.find(key)) continue;
    auto const cabling = scenario_->cabling.find(key);
    out.push_back(
        Data::HostHints{key, cabling == scenario_->cabling.end() ? std::vector<Data::PnicHint>() : cabling->second});
  }
  return out;
}

}  // namespace VmwareVI::Sim
