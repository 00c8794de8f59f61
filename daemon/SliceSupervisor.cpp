/*
 * Keeps one record per slice and turns configuration, process ends, ping answers and clock ticks
 * into starts and signals through the host. A single timer is set to the earliest scheduled start
 * or ping round, and each tick handles pings before starts. Whatever schedules a start must be
 * followed by startDue() or armTimer(), or the timer would not know of it. A record keeps its
 * process id until processEnded() reports the end, even after a kill; only then is the slice
 * started again, held or dropped.
 */
#include "daemon/SliceSupervisor.h"

#include <jansson.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Clock.h"

namespace Host {

struct SliceSupervisor::Slice {
  bool run = true;  // false: a clean run, after which the slice is done
  std::string settings;
  // 0 without a process; a failed start's -1 is turned back into 0, since the tests for a process
  // only ask for non-zero.
  int pid = 0;
  double startedAt = 0.0;
  double aliveAt = 0.0;            // its last answer to a ping; its start until then
  bool answered = false;           // since its start
  bool killed = false;             // for not answering
  double backOff = kFirstBackOff;  // the delay after the next crash
  // kNever when no start is scheduled, so that it does not win the minimum in armTimer().
  double nextStart = Orb::Clock::kNever;
  bool held = false;  // ended without vCenter settings: waits for them to change
  int starts = 0;
  std::string lastEnd;
  // Moved into lastEnd when the process ends, so that the next end does not repeat it.
  std::string cause;
};

class SliceSupervisor::Timer : public Orb::Clock::NotifieeConst {
 public:
  explicit Timer(SliceSupervisor& owner) : NotifieeConst(Orb::activityManager()->config()->clock()), owner_(owner) {
    timeMinIs(Orb::Clock::kNever);
  }
  void onTime() override { owner_.onTime(); }

 private:
  SliceSupervisor& owner_;
};

std::string processEndText(int waitStatus) {
  if (WIFSIGNALED(waitStatus))
    return "killed by signal " + std::to_string(WTERMSIG(waitStatus)) + " (" + strsignal(WTERMSIG(waitStatus)) + ")";
  return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
}

SliceSupervisor::SliceSupervisor(SliceHost& host, std::set<std::string> withState)
    : host_(host), withState_(std::move(withState)), timer_(new Timer(*this)), nextPing_(Orb::Clock::kNever) {}

// The timer refers to this object, so it leaves the clock before the members go.
SliceSupervisor::~SliceSupervisor() { timer_->notifierIs(nullptr); }

void SliceSupervisor::slicesIs(std::vector<SliceWanted> const& slices) {
  if (stopping_) return;
  std::set<std::string> enabled;
  for (auto const& w : slices) {
    if (!w.enabled) continue;
    enabled.insert(w.slice);
    auto [it, added] = slices_.try_emplace(w.slice);
    Slice& s = it->second;
    // Must be worked out before the new settings overwrite the old ones.
    bool const changed = !added && s.settings != w.settings;
    s.settings = w.settings;
    if (!s.run) {
      // Enabled again during its clean run: that process ends itself and is started again as a run.
      s.run = true;
      // Without a process the slice was waiting for its clean run, which is dropped in favour of a
      // normal start.
      if (!s.pid) start(w.slice, s);
    } else if (added || (s.held && changed)) {
      start(w.slice, s);
    } else if (s.pid) {
      // A slice waiting out its back-off has no process: a reload neither signals it nor shortens
      // its wait.
      host_.signal(s.pid, SIGHUP);
    }
  }
  // Disabled and removed slices clear what they published; at the first call, also those that did so
  // while the daemon was down.
  std::set<std::string> clean;
  for (auto const& [name, s] : slices_)
    if (!enabled.contains(name)) clean.insert(name);
  if (!started_)
    for (auto const& name : withState_)
      if (!enabled.contains(name)) clean.insert(name);
  started_ = true;
  // The names were gathered first because this loop may add to and erase from slices_.
  for (auto const& name : clean) {
    auto [it, added] = slices_.try_emplace(name);
    Slice& s = it->second;
    // A new record has run set and passes; a clean run already queued or under way keeps its
    // schedule and gets no second signal.
    if (!s.run) continue;
    s.run = false;
    s.held = false;
    // Drops a restart that was pending from the time the slice was enabled.
    s.nextStart = Orb::Clock::kNever;
    if (s.pid) {
      host_.signal(s.pid, SIGHUP);  // it sees its slice go, clears and ends
    } else if (withState_.contains(name)) {
      s.nextStart = Orb::now();  // when fewer than kCleanRunsAtOnce are under way
    } else {
      slices_.erase(it);
    }
  }
  startDue();
}

void SliceSupervisor::processEnded(int pid, int waitStatus) {
  auto const it = std::find_if(slices_.begin(), slices_.end(), [pid](auto const& e) { return e.second.pid == pid; });
  if (it == slices_.end()) return;
  auto const& name = it->first;
  Slice& s = it->second;
  s.pid = 0;
  s.lastEnd = processEndText(waitStatus);
  if (!s.cause.empty()) s.lastEnd += ": " + std::exchange(s.cause, {});
  std::string const what = "slice " + name + " " + s.lastEnd;
  if (stopping_) {
    slices_.erase(it);
    return;
  }
  // After a signal, -1 matches none of the statuses below, so the end counts as a crash.
  int const status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  // Only status 0 completes a clean run; with 255 or 1 it goes to the back-off below and is tried
  // again.
  if (!s.run && status == kRestartStatus) {
    host_.note(what + ", its outputs are cleared");
    // name is the key inside the record, so the erase has to come last.
    withStateIs(name, false);
    slices_.erase(it);
  } else if (s.run && (status == kRestartStatus || status == kStalledStatus)) {
    // Ended after 5 s, it starts again at once; after 0.5 s, it waits 1 s. The wait leaves
    // s.backOff as it was, so a later crash goes on doubling from there.
    if (Orb::now() - s.startedAt >= kFirstBackOff) {
      host_.note(what + ", restarting it");
      start(name, s);
    } else {
      startIn(s, what, kFirstBackOff);
    }
  } else if (s.run && status == kNoViConfigStatus) {
    host_.note(what + ", waiting for a reload that changes its settings");
    s.held = true;
  } else {
    backOff(s, what);
  }
  // An ended clean run may have freed a place for a waiting one, and a new nextStart has to reach
  // the timer.
  startDue();
}

// Has to come before processEnded(), which clears the pid this looks for.
void SliceSupervisor::causeIs(int pid, std::string const& cause) {
  for (auto& [name, s] : slices_)
    if (s.pid == pid) s.cause = cause;
}

void SliceSupervisor::alive(int pid) {
  for (auto& [name, s] : slices_) {
    if (s.pid != pid) continue;
    s.aliveAt = Orb::now();
    s.answered = true;
  }
}

// Crashes soon after each start wait 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is capped. After a
// run of 60 s or more the wait is 1 s again and 2 s is kept for the next.
void SliceSupervisor::backOff(Slice& s, std::string const& why) {
  if (Orb::now() - s.startedAt >= kSteadyRun) s.backOff = kFirstBackOff;
  startIn(s, why, s.backOff);
  s.backOff = std::min(2 * s.backOff, kMaxBackOff);
}

void SliceSupervisor::startIn(Slice& s, std::string const& why, double delay) {
  s.nextStart = Orb::now() + delay;
  host_.note(why + ", starting it again in " + std::to_string(static_cast<int>(delay)) + " s");
}

void SliceSupervisor::start(std::string const& name, Slice& s) {
  s.nextStart = Orb::Clock::kNever;
  s.held = false;
  s.startedAt = s.aliveAt = Orb::now();
  s.answered = s.killed = false;
  ++s.starts;
  // Told to the host before the process exists, so the slice is on record before it can have any
  // outputs.
  if (s.run) withStateIs(name, true);
  s.pid = host_.start(name);
  if (s.pid > 0) {
    // A round already scheduled is kept, so a slice started later joins it and may get its first
    // ping in less than kPingPeriod.
    if (nextPing_ == Orb::Clock::kNever) nextPing_ = s.startedAt + kPingPeriod;
    return;
  }
  s.pid = 0;
  // startedAt is now, so the back-off is not reset and repeated failures wait longer each time.
  backOff(s, "slice " + name + " could not be started");
}

void SliceSupervisor::onTime() {
  pingDue();
  startDue();
}

void SliceSupervisor::startDue() {
  double const now = Orb::now();
  // cleaning() is counted anew for each waiting clean run, because a start in this loop changes
  // it. Normal runs have no such limit.
  for (auto& [name, s] : slices_)
    if (!s.pid && s.nextStart <= now && (s.run || cleaning() < kCleanRunsAtOnce)) start(name, s);
  armTimer();
}

// A process that stopped answering is killed; it is restarted after the back-off once it has ended.
void SliceSupervisor::pingDue() {
  double const now = Orb::now();
  if (nextPing_ > now) return;
  // Stays kNever unless a process not yet killed is found below, so the rounds stop by themselves
  // when none is left.
  nextPing_ = Orb::Clock::kNever;
  for (auto& [name, s] : slices_) {
    if (!s.pid || s.killed) continue;
    nextPing_ = now + kPingPeriod;
    // In real seconds, however fast the clock runs: a loop's turn takes real time.
    double const limit = Orb::clockSeconds(s.answered ? kAnswerLimit : kFirstAnswerLimit);
    // Tested only at ping rounds: with a limit of 30 s, a silence since 100 s is found at the
    // first round from 130 s on.
    if (now - s.aliveAt < limit) {
      host_.ping(s.pid);
      continue;
    }
    int const silent = static_cast<int>(Orb::realSeconds(now - s.aliveAt));
    std::string const silence = "no answer for " + std::to_string(silent) + " s";
    host_.note("slice " + name + " gave " + silence + ", killing it");
    // The wait status will only tell of signal 9; this adds the reason to the slice's last end.
    s.cause = silence;
    s.killed = true;
    host_.signal(s.pid, SIGKILL);
  }
}

void SliceSupervisor::armTimer() {
  double next = nextPing_;
  for (auto const& [name, s] : slices_) next = std::min(next, s.nextStart);
  timer_->timeMinIs(next);
}

int SliceSupervisor::cleaning() const {
  return static_cast<int>(
      std::count_if(slices_.begin(), slices_.end(), [](auto const& e) { return !e.second.run && e.second.pid; }));
}

void SliceSupervisor::withStateIs(std::string const& slice, bool on) {
  // Both branches tell whether the set really changed, so the host hears of no repeats.
  bool const changed = on ? withState_.insert(slice).second : withState_.erase(slice) > 0;
  if (changed) host_.slicesWithStateIs(withState_);
}

void SliceSupervisor::stop(int signal) {
  stopping_ = true;
  nextPing_ = Orb::Clock::kNever;
  for (auto it = slices_.begin(); it != slices_.end();) {
    if (it->second.pid) {
      host_.signal(it->second.pid, signal);
      ++it;
    } else {
      // With no process there is no end to wait for; the other records stay until processEnded()
      // and keep processesLeft() true.
      it = slices_.erase(it);
    }
  }
  armTimer();
}

bool SliceSupervisor::processesLeft() const {
  return std::any_of(slices_.begin(), slices_.end(), [](auto const& e) { return e.second.pid != 0; });
}

int SliceSupervisor::pid(std::string const& slice) const {
  auto const it = slices_.find(slice);
  return it == slices_.end() ? 0 : it->second.pid;
}

bool SliceSupervisor::running(std::string const& slice) const {
  auto const it = slices_.find(slice);
  return it != slices_.end() && it->second.run && it->second.pid;
}

std::string SliceSupervisor::dump() const {
  json_t* all = json_object();
  for (auto const& [name, s] : slices_) {
    // A clean run without a process shows as "waiting", like a back-off.
    char const* state = s.pid ? (s.run ? "running" : "cleaning") : s.held ? "held" : "waiting";
    json_t* e = json_pack("{s:s, s:i, s:i, s:s}", "state", state, "pid", s.pid, "starts", s.starts, "lastEnd",
                          s.lastEnd.c_str());
    if (s.nextStart != Orb::Clock::kNever) json_object_set_new(e, "nextStartIn", json_real(s.nextStart - Orb::now()));
    json_object_set_new(all, name.c_str(), e);
  }
  // The "o" format hands the reference to all over to root, so releasing root below frees the
  // whole tree.
  json_t* root = json_pack("{s:o}", "slices", all);
  char* text = json_dumps(root, JSON_INDENT(2) | JSON_SORT_KEYS);
  std::string out = std::string(text) + "\n";
  free(text);
  json_decref(root);
  return out;
}

}  // namespace Host
