// guestwatchd: supervises one process per session slice; started again with --slice, it hosts that
// slice's GuestWatch agent on our platform layers.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/GuestWatchAgent.h"
#include "daemon/Daemon.h"
#include "daemon/ExitStatus.h"
#include "daemon/SliceChannel.h"
#include "daemon/SliceRun.h"
#include "daemon/StateLock.h"
#include "daemon/Supervisor.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/TimeScale.h"
#include "platform/orb/Trace.h"
#include "platform/orb/TraceSpec.h"
#include "platform/vmwarevi/rest/RestBackend.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "platform/vmwarevi/soap/SoapBackend.h"

namespace {

constexpr char const* kUsage = "usage: guestwatchd --config FILE [--socket PATH] [--state FILE]\n";
constexpr char const* kHelp =
    "Follows the vCenter sessions of the configuration and answers the guestwatch client; one process per\n"
    "session slice, restarted when it crashes. SIGHUP reloads the configuration, SIGTERM stops.\n"
    "  --config FILE   the configuration (JSON; see examples/guestwatchd.json)\n"
    "  --socket PATH   the CLI socket (default: $GUESTWATCH_SOCKET, else /run/guestwatch/guestwatch.sock)\n"
    "  --state FILE    the state file, each slice's beside it as FILE.SLICE (default: none, nothing is kept)\n"
    "  --help, --version\n"
    "GUESTWATCH_TRACE=GuestWatch/0-9 (levels) writes traces to standard error.\n"
    "Exit status: 0 stopped, 2 bad arguments or configuration, 3 another guestwatchd serves the socket or holds\n"
    "the state file, anything else an error (restarted by the launcher and the unit).\n";
// A slice's process that an exception ended; the supervisor restarts it after the back-off.
constexpr int kExceptionStatus = 70;
// How long the slices' processes may take to stop before they are killed.
constexpr double kStopSeconds = 10.0;

struct Options {
  Host::DaemonOptions daemon;
  std::string channel;  // with --slice: the descriptor of the slice's channel to the supervisor
  bool help = false;
  bool version = false;
};

bool parseArgs(std::vector<std::string> const& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "--version") {
      (args[i] == "--version" ? options.version : options.help) = true;
      return true;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return !out.empty();
    };
    bool ok = false;
    if (args[i] == "--config")
      ok = value(options.daemon.configPath);
    else if (args[i] == "--socket")
      ok = value(options.daemon.socketPath);
    else if (args[i] == "--state")
      ok = value(options.daemon.statePath);
    else if (args[i] == "--slice")
      ok = value(options.daemon.slice);
    else if (args[i] == "--channel")
      ok = value(options.channel);
    if (!ok) return false;
  }
  // --slice and --channel come together, from the supervisor.
  return !options.daemon.configPath.empty() && options.daemon.slice.empty() == options.channel.empty();
}

// Signals arrive as reads on the loop, never as handlers.
int signalFd(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Calls `handle` with each signal that has arrived.
template <class F>
void readSignals(int fd, F&& handle) {
  signalfd_siginfo info;
  while (read(fd, &info, sizeof info) == sizeof info) handle(static_cast<int>(info.ssi_signo));
}

void refusedReload(std::string const& why) {
  if (!why.empty()) std::cerr << "guestwatchd: reload refused, keeping the running state: " << why << "\n";
}

// One slice's agent; SIGHUP reloads, SIGTERM and SIGINT stop.
int runSlice(Options const& options) {
  int const signals = signalFd({SIGHUP, SIGTERM, SIGINT});
  auto* loop = Orb::activityManager();
  Orb::Name const slice(options.daemon.slice);
  std::optional<Host::SliceChannel> channel;
  try {
    Host::Daemon daemon(options.daemon);
    channel.emplace(std::atoi(options.channel.c_str()), daemon.commandServer());
    auto const run = Host::SliceRun::sliceRunNew(daemon.entityManager(), slice, Orb::Name(options.daemon.agentFactory));
    run->check();
    loop->fdWatchIs(signals, [&] {
      readSignals(signals, [&](int signo) {
        if (signo != SIGHUP) return loop->stop();
        refusedReload(daemon.reload());
        run->check();
      });
    });
    loop->run();
  } catch (std::exception const& e) {
    std::string const why = e.what();
    std::cerr << "guestwatchd: slice " << options.daemon.slice << ": " << why << "\n";
    if (channel) channel->lastWordsIs(why);
    Orb::exitProcess(kExceptionStatus);
  }
  // Worker threads may still run: end without static destructors.
  Orb::exitProcess(0);
}

// The supervisor: SIGHUP reloads, SIGCHLD reaps, SIGTERM and SIGINT stop the slices and then itself.
int runSupervisor(Options const& options) {
  int const signals = signalFd({SIGHUP, SIGTERM, SIGINT, SIGCHLD});
  auto* loop = Orb::activityManager();
  auto const& d = options.daemon;
  Host::Supervisor supervisor(
      {d.configPath, d.socketPath, d.statePath, std::filesystem::read_symlink("/proc/self/exe").string()});
  auto reap = [&](int waitOptions) {
    int status;
    for (pid_t pid; supervisor.processesLeft() && (pid = waitpid(-1, &status, waitOptions)) > 0;)
      supervisor.processEnded(pid, status);
  };
  loop->fdWatchIs(signals, [&] {
    readSignals(signals, [&](int signo) {
      if (signo == SIGHUP) refusedReload(supervisor.reload());
      if (signo == SIGTERM || signo == SIGINT) loop->stop();
    });
    reap(WNOHANG);
  });
  loop->run();
  supervisor.stop(SIGTERM);
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStopSeconds);
  while (supervisor.processesLeft() && std::chrono::steady_clock::now() < deadline) {
    loop->runOnce(0.1);
    reap(WNOHANG);
  }
  if (supervisor.processesLeft()) {
    std::cerr << "guestwatchd: slices still running after " << kStopSeconds << " s, killing them\n";
    supervisor.stop(SIGKILL);
    reap(0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArgs(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::cerr << kUsage;
    return Host::kExitConfiguration;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? std::string(kUsage) + kHelp : std::string("guestwatchd ") + GW_VERSION + "\n");
    return Host::kExitStopped;
  }
  // Writes to a CLI client that has gone must not end the daemon.
  signal(SIGPIPE, SIG_IGN);
  Orb::traceSettingsFromEnvironment();
  // The slices' processes see the same settings: the supervisor alone warns.
  if (char const* trace = getenv("GUESTWATCH_TRACE"); trace && options.channel.empty())
    for (auto const& w : Orb::traceSpecWarnings(trace, {"GuestWatch"}))
      std::cerr << "guestwatchd: warning: GUESTWATCH_TRACE: " << w << ", it turns no trace on\n";
  try {
    // The slices inherit the setting from the supervisor, which has named it.
    if (double const scale = Orb::timeScaleFromEnvironment(); scale != 1.0 && options.channel.empty())
      std::cerr << "guestwatchd: " << Orb::kTimeScaleVariable << " set: the clock runs " << scale
                << " times as fast as real time (a test aid)\n";
  } catch (std::invalid_argument const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    return Host::kExitConfiguration;
  }
  GuestWatch::registerAgent();
  VmwareVI::Sim::registerBackends();
  VmwareVI::Soap::registerBackends();
  VmwareVI::Rest::registerVsBackends();
  try {
    if (!options.channel.empty()) return runSlice(options);
    runSupervisor(options);
  } catch (Host::ConfigError const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    return Host::kExitConfiguration;
  } catch (Host::BusyError const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    return Host::kExitBusy;
  } catch (std::exception const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    Orb::exitProcess(1);
  }
  Orb::exitProcess(0);
}
