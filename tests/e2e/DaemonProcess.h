#pragma once

// Runs guestwatchd under its launcher script in a scratch folder and talks to it through the client.

#include <jansson.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/GuestWatchClient.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {

namespace fs = std::filesystem;

// The daemon runs on a clock kTimeScale times as fast as real time (GUESTWATCH_TIME_SCALE, a test aid), so
// that its periods (the poll driver's 30 s and 60 s, the host query, the vShield heartbeat and
// synchronisation, the slice supervisor's back-off, the simulated vCenter's timeline) pass in a tenth of the
// time. The times a test gives the harness (waitFor, kCorrelated, the tests' own constants) are the daemon's
// seconds, as its periods count them; the harness waits a kTimeScale-th of them. A test whose peer keeps real
// time (the vCenter simulator, the fake vShield manager) runs the daemon at real time's pace:
// timeScaleIs(1.0) before start().
inline constexpr double kTimeScale = 10.0;

// Until the interfaces show their hosts: the inventory on the second poll, then the first host query.
inline constexpr double kCorrelated = 125.0;

// A bound in real seconds, however fast the daemon's clock runs: for what is work, not a period (a start up
// to its first connection, which comes at once), so that a loaded machine is given the same margin as at
// real time's pace. The tests on real periods still tell a connection at once from one at the next poll.
struct RealSeconds {
  double seconds;
};

// Until a start has connected to vCenter: at once, with a margin for a loaded machine.
inline constexpr RealSeconds kConnect{20.0};

// A command's words, as a shell splits a line without quotes.
inline std::vector<std::string> words(std::string const& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline std::string readFile(fs::path const& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field of a process's /proc status in KiB, e.g. "VmRSS" (resident now) or "VmHWM" (resident at most);
// 0 when the process is gone.
inline long statusKiB(pid_t pid, std::string const& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  return 0;
}

class DaemonProcess {
 public:
  explicit DaemonProcess(std::string const& name)
      : dir_(fs::temp_directory_path() / ("guestwatch-e2e-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (auto file : {"sim-inventory.json", "vcenter.password", "vshield.password", "guestwatchd.json"})
      fs::copy_file(fs::path(GW_SOURCE_DIR) / "examples" / file, dir_ / file);
  }
  ~DaemonProcess() {
    stop();
    fs::remove_all(dir_);
  }

  fs::path const& dir() const { return dir_; }
  fs::path config() const { return dir_ / "guestwatchd.json"; }
  std::string log() const { return readFile(dir_ / "guestwatchd.log"); }
  void configIs(std::string const& text) const { std::ofstream(config()) << text; }
  // Rewrites the scratch copy of the simulated inventory; taken at the next start.
  void scenarioEdit(std::string const& pattern, std::string const& replacement) const {
    fs::path const scenario = dir_ / "sim-inventory.json";
    std::string const text = std::regex_replace(readFile(scenario), std::regex(pattern), replacement);
    std::ofstream(scenario) << text;
  }
  // Replaces the scratch scenario's timeline by these events (the items of a JSON list).
  void timelineIs(std::string const& events) const {
    scenarioEdit(R"("timeline": \[[^\]]*\])", "\"timeline\": [" + events + "]");
  }
  // Adds `count` VMs named "bulk-0", "bulk-1", ... to the front of the scratch scenario's VMs, the last first
  // (its reference is vm-1), one vNIC each on the port group, with MAC addresses 00:50:56:bb:00:00 and on;
  // taken at the next start.
  void bulkVmsAdd(int count, std::string const& host = "esx-01.lab", std::string const& portGroup = "dv-web") const {
    fs::path const scenario = dir_ / "sim-inventory.json";
    std::string text = readFile(scenario);
    std::string vms;
    for (int vm = count - 1; vm >= 0; --vm) {
      char mac[18];
      std::snprintf(mac, sizeof(mac), "00:50:56:bb:%02x:%02x", vm / 256 % 256, vm % 256);
      vms += R"({"name": "bulk-)" + std::to_string(vm) + R"(", "host": ")" + host + R"(", "nics": [{"mac": ")" + mac +
             R"(", "portGroup": ")" + portGroup + R"("}]},)";
    }
    std::string const list = R"("vms": [)";
    text.insert(text.find(list) + list.size(), vms);
    std::ofstream(scenario) << text;
  }
  // Starts on the scenario with `count` bulk VMs added and no timeline (nothing changes meanwhile) and waits
  // until the inventory holds them all; false when it does not in time.
  bool startWithBulkVms(int count) {
    timelineIs("");
    bulkVmsAdd(count);
    start();
    std::string const last = "\"bulk-" + std::to_string(count - 1) + "\"";
    return waitFor([&] { return dump("agents/1").find(last) != std::string::npos; }, kCorrelated);
  }
  // The traces the daemon writes to its log, e.g. "GuestWatch/0-9"; taken at the next start.
  void traceIs(std::string spec) { trace_ = std::move(spec); }
  // The daemon's state file (each slice's is beside it, suffixed with ".SLICE"); taken at the next start.
  fs::path const& stateFile() const { return stateFile_; }
  void stateFileIs(fs::path path) { stateFile_ = std::move(path); }
  // A command the launcher runs under, its arguments followed by the launcher's; taken at the next start.
  void wrapperIs(std::vector<std::string> words) { wrapper_ = std::move(words); }
  // How many times as fast as real time the daemon's clock runs (kTimeScale unless set; 1: real time);
  // taken at the next start.
  void timeScaleIs(double scale) { timeScale_ = scale; }
  // How long `seconds` of the daemon's clock last in real time.
  double realSeconds(double seconds) const { return seconds / timeScale_; }

  // The launcher restarts the daemon on exit status 0 and 255, as a switch's launcher does.
  void start() {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      std::string const logPath = (dir_ / "guestwatchd.log").string();
      freopen(logPath.c_str(), "a", stderr);
      setenv("GUESTWATCH_TRACE", trace_.c_str(), 1);
      setenv("GUESTWATCH_TIME_SCALE", std::to_string(timeScale_).c_str(), 1);
      // A sanitizer's report ends a process with status 1, which a slice's supervisor reads as "no
      // vCenter settings, wait for a reload": make it a crash, restarted after the back-off.
      char const* sanitizer = getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":exitcode=134").c_str(), 1);
      std::vector<std::string> words = wrapper_;
      words.insert(words.end(), {std::string(GW_SOURCE_DIR) + "/scripts/guestwatchd-launcher", GW_DAEMON, "--config",
                                 config().string(), "--socket", socket(), "--state", stateFile_.string()});
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  // Stops the launcher and its daemon; waits for both.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    killAll();
  }
  // Ends the launcher, the daemon and its slices with SIGKILL, as a power cut would.
  void killAll() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    fs::remove(socket());
  }
  // Waits at most `bound` for the launcher to end by itself; its wait status, -1 when it runs on.
  int ended(RealSeconds bound) {
    int status = -1;
    if (!waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, bound)) return -1;
    pid_ = 0;
    return status;
  }
  // A configuration change: the launcher passes SIGHUP on to the daemon.
  void reload() const { kill(pid_, SIGHUP); }
  pid_t pid() const { return pid_; }

  // The JSON at `path` in the state database of `slice` (empty: the default slice); empty when there is
  // nothing there (the daemon's refusal goes to the client's errors).
  std::string dump(std::string const& path, std::string const& slice = "") const {
    std::vector<std::string> args{"--socket", socket(), "--timeout", "5"};
    if (!slice.empty()) args.insert(args.end(), {"--slice", slice});
    args.insert(args.end(), {"dump", path});
    return ask(args);
  }
  // The client's exit status and what it printed, for the command's words.
  struct Reply {
    int status;
    std::string out;
    std::string err;
  };
  Reply reply(std::vector<std::string> words, double timeoutSeconds = 5) const {
    words.insert(words.begin(), {"--socket", socket(), "--timeout", std::to_string(timeoutSeconds)});
    std::ostringstream out, err;
    int const status = Client::runGuestWatch(words, out, err);
    return {status, out.str(), err.str()};
  }
  // What the client prints for the command's words, its errors last.
  std::string show(std::vector<std::string> words) const {
    Reply const r = reply(std::move(words));
    return r.out + r.err;
  }
  // The daemon's socket, for a test that talks to it without the client.
  std::string socketPath() const { return socket(); }
  // Open descriptors of the daemon's processes (the launcher's process group).
  std::size_t descriptors() const {
    std::size_t count = 0;
    forEachProcess([&](fs::path const& process) {
      std::error_code ignored;
      for (auto it = fs::directory_iterator(process / "fd", ignored); it != fs::directory_iterator(); ++it) ++count;
    });
    return count;
  }
  // The daemon's processes: the launcher, the supervisor and the slices' processes.
  std::size_t processCount() const {
    std::size_t count = 0;
    forEachProcess([&](fs::path const&) { ++count; });
    return count;
  }
  // Whether the count comes back to `before` or below: a count may catch a descriptor open for a moment (the
  // state file being replaced), a leaked one stays.
  bool descriptorsBackTo(std::size_t before) const {
    return waitFor([&] { return descriptors() <= before; }, 2.0);
  }
  // The supervisor's slices and their processes.
  std::string processes() const { return ask({"--socket", socket(), "--timeout", "5", "dump"}); }
  // Polls until `ready` holds, at most `seconds` of the daemon's clock: every half second of it, at most every
  // 200 ms.
  bool waitFor(std::function<bool()> const& ready, double seconds) const {
    return waitFor(ready, RealSeconds{realSeconds(seconds)});
  }
  bool waitFor(std::function<bool()> const& ready, RealSeconds bound) const {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound.seconds);
    auto const pause = std::chrono::duration<double>(std::min(0.2, realSeconds(0.5)));
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      std::this_thread::sleep_for(pause);
    }
    return ready();
  }
  bool dumpHas(std::string const& path, std::string const& text) const {
    return dump(path).find(text) != std::string::npos;
  }
  // The published session status of `slice`.
  Json status(std::string const& slice = "1") const { return parse(dump("guestwatch/status/session/" + slice, slice)); }
  // The process of `slice`; 0 when it runs none.
  pid_t slicePid(std::string const& slice = "1") const {
    return static_cast<pid_t>(json_integer_value(field(parse(processes()), {"slices", slice.c_str(), "pid"})));
  }
  // The slice's vCenter session is connected and its session machine initialized.
  bool connected(std::string const& slice = "1") const {
    Json const s = status(slice);
    return json_integer_value(field(s, {"vCenterSessionStatus", "sessionState"})) == 2 &&
           json_is_true(field(s, {"sessSmInitialized"}));
  }
  // How often `text` occurs in the log.
  std::size_t logCount(std::string const& text) const {
    std::string const all = log();
    std::size_t n = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

 private:
  std::string socket() const { return (dir_ / "cli.sock").string(); }
  // Calls `each` with the /proc folder of each process of the launcher's process group.
  template <class F>
  void forEachProcess(F&& each) const {
    for (auto const& process : fs::directory_iterator("/proc")) {
      std::string const name = process.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(process.path() / "stat");
      std::string line;
      std::getline(stat, line);
      auto const nameEnd = line.rfind(')');
      if (nameEnd == std::string::npos || nameEnd + 2 > line.size()) continue;  // gone meanwhile
      std::istringstream fields(line.substr(nameEnd + 2));
      std::string state;
      pid_t parent = 0, pgrp = 0;
      fields >> state >> parent >> pgrp;
      if (pgrp == pid_) each(process.path());
    }
  }
  static std::string ask(std::vector<std::string> const& args) {
    std::ostringstream out, err;
    Client::runGuestWatch(args, out, err);
    return out.str();
  }

  fs::path dir_;
  fs::path stateFile_ = dir_ / "state.json";
  std::vector<std::string> wrapper_;
  std::string trace_ = "GuestWatch/0-6";
  double timeScale_ = kTimeScale;
  pid_t pid_ = 0;
};

}  // namespace EndToEnd
