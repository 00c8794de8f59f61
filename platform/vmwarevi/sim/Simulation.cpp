/*
 * Plays a scenario as a simulated vCenter that all its connections share. No timer applies the
 * changes: a call that needs the inventory takes the lock, reads the clock, fails if an outage
 * covers that time, and otherwise runs advance() before it answers from the model. Sessions
 * compare their own seen count with played_ to learn what is new to them. Scenario times count
 * from start_, so it is added before a comparison with the clock.
 */
#include "platform/vmwarevi/sim/Simulation.h"

#include <jansson.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <set>

#include "platform/orb/Clock.h"

namespace VmwareVI::Sim {

Simulation::Simulation(std::shared_ptr<Scenario const> scenario)
    : scenario_(std::move(scenario)), start_(Orb::now()), model_(scenario_->initial) {
  // The temporary stream empties the log when the simulation is made, since logEvent() only
  // appends to it.
  if (!scenario_->eventLog.empty()) std::ofstream(scenario_->eventLog, std::ios::trunc);
}

// Resumes at played_, so a change is applied once however many sessions call. It stops at the
// first change not yet due and so relies on the list being in time order. With start 1000 and
// changes at 10, 10 and 15, a call at 1012 leaves played_ at 2.
void Simulation::advance(double now) {
  auto const& changes = scenario_->changes;
  for (; played_ < changes.size() && start_ + changes[played_].at <= now; ++played_)
    model_.apply(changes[played_].update);
}

bool Simulation::down(double now) const {
  // The end is exclusive: from 30 until 50 with start 1000 is down at 1030 and up again at 1050.
  return std::any_of(scenario_->outages.begin(), scenario_->outages.end(),
                     [&](Outage const& o) { return start_ + o.from <= now && now < start_ + o.until; });
}

// Call it after advance(now); otherwise the change at played_ may already lie in the past. Ends of
// outages are left out, because a wait fails at once when it finds vCenter down.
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
  // Set under the same lock as the snapshot, so a following wait neither repeats nor misses a
  // change.
  seen = played_;
  return model_.snapshot();
}

Result<Data::Updates> Simulation::waitForUpdates(std::size_t& seen, double maxWait, Pause& pause) {
  // Fixed once, so that waking early does not lengthen the wait.
  double const deadline = Orb::now() + maxWait;
  for (;;) {
    double wake;
    {
      // The lock covers just this block. Held through the sleep below, it would block the other
      // connections.
      std::lock_guard lock(mutex_);
      double const now = Orb::now();
      if (down(now)) return noAnswer("WaitForUpdatesEx");
      advance(now);
      // Comes before the deadline test, so a wait of 0 seconds still returns what is due. It also
      // finds changes that another session's call has played.
      if (seen < played_) {
        Data::Updates updates;
        updates.reserve(played_ - seen);
        for (; seen < played_; ++seen) updates.push_back(scenario_->changes[seen].update);
        return updates;
      }
      if (now >= deadline) return Data::Updates();
      wake = std::min(deadline, nextEvent(now));
    }
    // An interrupted pause ends the wait with an empty list, not a fault.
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
    Data::Host const* inventory = model_.hosts.find(key);
    // An unknown host is skipped, so the answer can be shorter than the question.
    if (!inventory) continue;
    auto const cabling = scenario_->cabling.find(key);
    Data::HostHints& host = out.emplace_back(
        Data::HostHints{key, cabling == scenario_->cabling.end() ? std::vector<Data::PnicHint>() : cabling->second});
    // Replays the recablings on a fresh copy of the initial cabling, so the latest one due for a
    // NIC wins. The break needs them in time order.
    for (auto const& r : scenario_->recablings) {
      if (start_ + r.at > now) break;
      if (r.hostKey != key) continue;
      auto const nic = std::find_if(host.pnics.begin(), host.pnics.end(),
                                    [&](Data::PnicHint const& h) { return h.pnicKey == r.hint.pnicKey; });
      if (nic == host.pnics.end())
        host.pnics.push_back(r.hint);
      else
        *nic = r.hint;
    }
    // A NIC the host no longer has reports nothing.
    std::erase_if(host.pnics, [&](Data::PnicHint const& h) {
      return std::none_of(inventory->pnics.begin(), inventory->pnics.end(),
                          [&](Data::Pnic const& p) { return p.key == h.pnicKey; });
    });
  }
  return out;
}

Result<std::map<std::string, OrbDvPortStat>> Simulation::dvPorts(std::string const& dvsKey,
                                                                 std::vector<std::string> const& portKeys) {
  std::lock_guard lock(mutex_);
  double const now = Orb::now();
  if (down(now)) return noAnswer("FetchDVPorts");
  advance(now);
  std::map<std::string, OrbDvPortStat> out;
  Data::Dvs const* dvs = model_.dvses.find(dvsKey);
  if (!dvs) return out;
  std::set<std::string> const asked(portKeys.begin(), portKeys.end());
  model_.vms.forEach([&](Data::Vm const& vm) {
    // The lookup creates the entry, so a connected port without counters yet is still reported,
    // with value-initialised ones.
    for (auto const& nic : vm.vnics)
      if (nic.switchId == dvs->uuId && asked.count(nic.portKey)) out[nic.portKey];
  });
  // The latest counters of each port so far.
  for (auto const& c : scenario_->counters) {
    if (start_ + c.at > now) break;
    if (c.dvsKey != dvsKey) continue;
    if (auto const port = out.find(c.portKey); port != out.end()) port->second = c.stat;
  }
  return out;
}

// Takes no lock, as it reads nothing that changes after construction. Each change carries the
// whole list, so the last one due is the answer: with changes at 10 and 20, second 25 gives the
// list of 20.
std::vector<Data::VxlanSegment> const& Simulation::segments() const {
  auto const& changes = scenario_->segmentChanges;
  double const now = Orb::now();
  auto const after =
      std::find_if(changes.begin(), changes.end(), [&](SegmentsChange const& c) { return start_ + c.at > now; });
  return after == changes.begin() ? *scenario_->vshield.vxlanSegments : std::prev(after)->segments;
}

Outcome Simulation::logEvent(LogMsg const& msg) {
  std::lock_guard lock(mutex_);
  double const now = Orb::now();
  if (down(now)) return noAnswer("PostEvent");
  // Played first, so that the reference is looked up in the inventory as of now.
  advance(now);
  std::string const& ref = msg.objectRef;
  bool const known = model_.hosts.find(ref) || model_.vms.find(ref) || model_.datacenters.find(ref) ||
                     model_.dvses.find(ref) || model_.portGroups.find(ref);
  Event const& e = events_.emplace_back(Event{now - start_, known ? ref : "group-d1", msg.text});
  if (!scenario_->eventLog.empty()) {
    std::unique_ptr<json_t, decltype(&json_decref)> const line(
        json_pack("{s:f, s:s, s:s}", "time", e.time, "entity", e.entity.c_str(), "message", e.message.c_str()),
        json_decref);
    std::unique_ptr<char, decltype(&free)> const text(json_dumps(line.get(), JSON_COMPACT), free);
    std::ofstream(scenario_->eventLog, std::ios::app) << text.get() << '\n';
  }
  return std::nullopt;
}

std::vector<Simulation::Event> Simulation::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace VmwareVI::Sim
