// vimprobe: logs in to a vCenter, reads the whole inventory once and prints what it holds and what it
// took. The password comes from VIMPROBE_PASSWORD so that it stays off the command line.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <variant>

#include "platform/vmwarevi/soap/VimClient.h"

namespace {

using namespace VmwareVI;
using namespace VmwareVI::Soap;

// What the command line sets. `client` is handed to VimClient as it is; the other fields steer the
// calls in main.
struct Options {
  VimClientConfig client;
  std::string user;
  int waitSeconds = 10;
  int maxObjectUpdates = 0;
  bool hints = false;
};

int usage() {
  std::cerr << "usage: vimprobe [--insecure] [--ca FILE] [--wait SECONDS] [--max-objects N] [--hints] URL USER\n"
               "       (password from the environment variable VIMPROBE_PASSWORD)\n";
  return 2;
}

// Options may stand before, between or after the two positional arguments, of which the first is
// the URL and the second the user. An option that needs a value but stands last matches no option
// branch and counts as positional: in "URL USER --wait" it is the third one, so parsing fails.
bool parse(int argc, char** argv, Options& options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    bool const hasValue = i + 1 < argc;
    if (arg == "--insecure") {
      options.client.http.skipTlsVerification = true;
    } else if (arg == "--hints") {
      options.hints = true;
    } else if (arg == "--ca" && hasValue) {
      // The extra ++i consumes the value, so that the loop does not take it for a positional
      // argument.
      options.client.http.caFile = argv[++i];
    } else if (arg == "--wait" && hasValue) {
      options.waitSeconds = std::atoi(argv[++i]);
    } else if (arg == "--max-objects" && hasValue) {
      options.maxObjectUpdates = std::atoi(argv[++i]);
    } else if (positional == 0) {
      options.client.url = arg;
      ++positional;
    } else if (positional == 1) {
      options.user = arg;
      ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

struct Counts {
  std::map<std::string, int> objects;  // by managed type
  int pnics = 0, vmkernelNics = 0, standardPortGroups = 0, vnics = 0;
  std::vector<MoRef> networkSystems;
};

// Adds one answer to running totals. Main calls it for each answer, so the totals cover all pieces
// of a truncated retrieval.
void count(UpdateSet const& updates, Counts& counts) {
  for (auto const& object : updates.objects) {
    ++counts.objects[object.obj.type];
    for (auto const& change : object.changeSet) {
      auto const& v = change.value;
      switch (change.property) {
        case Property::hostPnics:
          // std::get throws when the variant holds another type, so each case must name exactly
          // the type that the client stores for that property.
          counts.pnics += int(std::get<std::vector<PhysicalNic>>(v).size());
          break;
        case Property::hostVnics:
          counts.vmkernelNics += int(std::get<std::vector<HostVirtualNic>>(v).size());
          break;
        case Property::hostPortGroups:
          counts.standardPortGroups += int(std::get<std::vector<HostPortGroup>>(v).size());
          break;
        case Property::vmEthernetCards:
          counts.vnics += int(std::get<std::vector<VirtualEthernetCard>>(v).size());
          break;
        case Property::hostNetworkSystem:
          // Copied, because the hints pass needs the reference after this answer is gone.
          counts.networkSystems.push_back(std::get<MoRef>(v));
          break;
        default:
          break;
      }
    }
  }
}

// The steady clock keeps a change of the system time out of the measured spans.
double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the exit status, so that main can report and leave in one statement; 1 tells a failed
// call from the 2 of a usage error.
int fail(char const* what, VimError const& error) {
  std::cerr << "vimprobe: " << what << ": " << describe(error) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return usage();
  if (options.client.http.skipTlsVerification) std::cerr << "vimprobe: TLS verification is off\n";
  char const* password = std::getenv("VIMPROBE_PASSWORD");
  // Taken before the client exists, so that the login time includes connecting.
  auto const start = std::chrono::steady_clock::now();

  VimClient client(options.client);
  // Comes before the login, as in the vSphere API the service content names the session manager
  // that a login addresses.
  auto content = client.retrieveServiceContent();
  if (!content) return fail("RetrieveServiceContent", content.error());
  // getenv gives null when the variable is not set; login then gets an empty password.
  auto session = client.login(options.user, password ? password : "");
  if (!session) return fail("Login", session.error());
  double const loginSeconds = since(start);
  std::cout << content->about.fullName << " (API " << client.apiVersion() << "), logged in in " << loginSeconds
            << " s\n";

  auto const retrievalStart = std::chrono::steady_clock::now();
  auto view = client.createInventoryView();
  if (!view) return fail("CreateContainerView", view.error());
  auto filter = client.createInventoryFilter(view.value());
  if (!filter) return fail("CreateFilter", filter.error());
  Counts counts;
  std::size_t bytes = 0;
  double transferSeconds = 0;
  int answers = 0;
  std::string version;
  // Each answer's version goes into the next call, which continues from there. An inventory that
  // comes in three pieces has `truncated` true, true, false: the loop runs three times and
  // `answers` ends at 3.
  for (bool more = true; more;) {
    auto updates = client.waitForUpdatesEx(version, options.waitSeconds, options.maxObjectUpdates);
    if (!updates) return fail("WaitForUpdatesEx", updates.error());
    bytes += client.lastExchange().answerBytes;
    transferSeconds += client.lastExchange().seconds;
    ++answers;
    count(updates.value(), counts);
    version = updates->version;
    more = updates->truncated;
  }
  // Spans creating the view and the filter as well as counting, while transferSeconds adds up only
  // the exchanges of the waits. The gap between the two is therefore time spent outside those
  // exchanges.
  double const retrievalSeconds = since(retrievalStart);

  for (auto const& [type, n] : counts.objects) std::cout << type << " " << n << "\n";
  std::cout << "pnics " << counts.pnics << "\nvmkernel-nics " << counts.vmkernelNics << "\nstandard-portgroups "
            << counts.standardPortGroups << "\nvnics " << counts.vnics << "\n";
  std::cout << "retrieval " << retrievalSeconds << " s (HTTP " << transferSeconds << " s), " << bytes << " bytes in "
            << answers << " answer(s)\n";

  // One query for each network system, one after the other, so the time grows with their number.
  // The first failure ends the probe.
  if (options.hints) {
    auto const hintStart = std::chrono::steady_clock::now();
    int cdp = 0, lldp = 0;
    for (auto const& ns : counts.networkSystems) {
      auto hints = client.queryNetworkHint(ns);
      if (!hints) return fail("QueryNetworkHint", hints.error());
      for (auto const& h : hints.value()) {
        // A hint may carry either protocol, both or neither, so the two are counted independently.
        cdp += h.cdp ? 1 : 0;
        lldp += h.lldp ? 1 : 0;
      }
    }
    std::cout << "hints cdp " << cdp << " lldp " << lldp << " in " << since(hintStart) << " s\n";
  }
  // The test is the reverse of those above: here a value is the error, and an empty result means
  // success.
  if (auto error = client.logout()) return fail("Logout", *error);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "total " << since(start) << " s, peak RSS " << usage.ru_maxrss << " KiB\n";
  return 0;
}
