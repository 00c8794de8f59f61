// guestwatchd: hosts the GuestWatch agent on our platform layers.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "agent/GuestWatchAgent.h"
#include "daemon/Daemon.h"
#include "platform/vmwarevi/rest/RestBackend.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "platform/vmwarevi/soap/SoapBackend.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

namespace {

constexpr char const* kUsage = "usage: guestwatchd --config FILE [--socket PATH] [--state FILE]\n";

bool parseArgs(std::vector<std::string> const& args, Host::DaemonOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    bool ok = false;
    if (args[i] == "--config") ok = value(options.configPath);
    else if (args[i] == "--socket") ok = value(options.socketPath);
    else if (args[i] == "--state") ok = value(options.statePath);
    if (!ok) return false;
  }
  return !options.configPath.empty();
}

// SIGHUP reloads, SIGTERM and SIGINT stop; they arrive as reads on the loop, never as handlers.
int signalFd() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
  Host::DaemonOptions options;
  if (!parseArgs(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::cerr << kUsage;
    return 2;
  }
  // Writes to a CLI client that has gone must not end the daemon.
  signal(SIGPIPE, SIG_IGN);
  int const signals = signalFd();
  Orb::traceSettingsFromEnvironment();
  GuestWatch::registerAgent();
  VmwareVI::Sim::registerBackends();
  VmwareVI::Soap::registerBackends();
  VmwareVI::Rest::registerVsBackends();
  auto* loop = Orb::activityManager();
  try {
    Host::Daemon daemon(options);
    loop->fdWatchIs(signals, [&] {
      signalfd_siginfo info;
      while (read(signals, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo != SIGHUP) {
          loop->stop();
          continue;
        }
        std::string const why = daemon.reload();
        if (!why.empty()) std::cerr << "guestwatchd: reload refused, keeping the running state: " << why << "\n";
      }
    });
    loop->run();
  } catch (Host::ConfigError const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    return 2;
  } catch (std::exception const& e) {
    std::cerr << "guestwatchd: " << e.what() << "\n";
    Orb::exitProcess(1);
  }
  // Worker threads may still run: end without static destructors.
  Orb::exitProcess(0);
}
