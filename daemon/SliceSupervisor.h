#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Host {

// What the supervisor needs of the world: processes and a place to remember slices that keep state.
class SliceHost {
 public:
  virtual ~SliceHost() = default;
  // Starts the process of `slice` and gives its id, or -1 when it could not be started.
  virtual int start(std::string const& slice) = 0;
  virtual void signal(int pid, int signal) = 0;
  // Asks the process whether its loop turns; an answer comes back as SliceSupervisor::alive.
  virtual void ping(int pid) = 0;
  // The slices whose state file may still hold outputs, whenever that set changes.
  virtual void slicesWithStateIs(std::set<std::string> const& slices) = 0;
  // A line for the operator's log.
  virtual void note(std::string const& line) = 0;
};

// A slice as the configuration has it; `settings` changes whenever its session's settings change.
struct SliceWanted {
  std::string slice;
  bool enabled = true;
  std::string settings;
};

// One process per slice, so that one slice's restart or crash never touches another.
//
// An enabled slice runs; its process asking for a restart (status 0 or 255) is started again at once,
// or after 1 s when it asks within a second of its start (it would spin, e.g. on a file edited but not
// yet reloaded); one that found no vCenter settings (status 1) waits for a reload that changes them; any
// other end (a signal, an assertion, an exception) is restarted after a back-off of 1 s doubling up to
// 60 s, back to 1 s after a run of a minute. Every process is pinged every kPingPeriod; one that gives
// no answer for kAnswerLimit (kFirstAnswerLimit after its start, before its first answer: it reads its
// state file first), in real seconds however fast the clock runs, is killed, which counts as a crash. A slice that is
// disabled or removed, or that has a state file but is no longer enabled at start, gets a clean run instead, at most
// kCleanRunsAtOnce at a time: its process clears the slice's outputs and ends with status 0 (crashes are retried as
// above). A reload signals every running process with SIGHUP.
class SliceSupervisor {
 public:
  static constexpr double kFirstBackOff = 1.0;
  static constexpr double kMaxBackOff = 60.0;
  static constexpr double kSteadyRun = 60.0;
  static constexpr int kRestartStatus = 0;
  static constexpr int kStalledStatus = 255;
  static constexpr int kNoViConfigStatus = 1;
  static constexpr double kPingPeriod = 5.0;
  static constexpr double kAnswerLimit = 30.0;
  static constexpr double kFirstAnswerLimit = 120.0;
  static constexpr int kCleanRunsAtOnce = 4;

  // `withState`: the slices whose state file may still hold outputs, as remembered.
  SliceSupervisor(SliceHost& host, std::set<std::string> withState);
  ~SliceSupervisor();
  SliceSupervisor(SliceSupervisor const&) = delete;
  SliceSupervisor& operator=(SliceSupervisor const&) = delete;

  // The configuration, at start and after each reload.
  void slicesIs(std::vector<SliceWanted> const& slices);
  // A process ended; `waitStatus` as waitpid gives it.
  void processEnded(int pid, int waitStatus);
  // The last words of a slice's process before it ended (an exception's text), for the log.
  void causeIs(int pid, std::string const& cause);
  // A process answered a ping.
  void alive(int pid);
  // Sends `signal` to every process and starts none any more.
  void stop(int signal);
  bool processesLeft() const;

  // The slice's process id, 0 without one.
  int pid(std::string const& slice) const;
  bool running(std::string const& slice) const;
  std::set<std::string> const& slicesWithState() const { return withState_; }
  // Which slices there are and their processes, as JSON.
  std::string dump() const;

 private:
  struct Slice;
  class Timer;

  void start(std::string const& name, Slice& s);
  void onTime();
  void startDue();
  void pingDue();
  void armTimer();
  void backOff(Slice& s, std::string const& why);
  void startIn(Slice& s, std::string const& why, double delay);
  int cleaning() const;
  void withStateIs(std::string const& slice, bool on);

  SliceHost& host_;
  std::set<std::string> withState_;
  std::map<std::string, Slice> slices_;
  std::unique_ptr<Timer> timer_;
  double nextPing_;  // while there are processes
  bool started_ = false;
  bool stopping_ = false;
};

// "exited with status 3", "killed by signal 11 (Segmentation fault)".
std::string processEndText(int waitStatus);

}  // namespace Host
