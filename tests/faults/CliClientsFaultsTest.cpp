// guestwatchd's CLI under 200 clients at once while the inventory changes, some of them hanging up
// mid-answer: every answer that is read is whole (or the refusal of a client beyond the most the daemon
// serves at once), the daemon serves on and keeps no descriptor.
#include <gtest/gtest.h>
#include <jansson.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/orb/Fd.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

constexpr double kSync = 75.0;
constexpr int kBulkVms = 600;
// The daemon's refusals under load: beyond its most connections, and beyond what the slice's channel queues
// while the slice is busy.
constexpr char const* kRefusals[] = {"% Too many CLI connections, try again later\n",
                                     "% Slice 1 cannot take commands now\n"};

// A client that hangs up: after sending its command, or after the first bytes of the answer; `failure` set
// when the daemon did not answer in time.
std::string hangUp(std::string const& socket, std::string const& command, bool afterSending, std::string& failure) {
  Orb::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    failure = std::string("cannot connect: ") + std::strerror(errno);
    return "";
  }
  std::string const line = command + "\n";
  ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL);
  if (afterSending) return "";
  pollfd p{fd.get(), POLLIN, 0};
  char buffer[512];
  ssize_t const n = ::poll(&p, 1, 20000) == 1 ? ::recv(fd.get(), buffer, sizeof(buffer), 0) : -1;
  if (n < 0) failure = "no answer within 20 s to " + command;
  return std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
}

// The client's run of `command`: empty when what it printed is a whole answer (or a refusal under load), else
// what is wrong with it.
std::string brokenAnswer(std::string const& socket, std::string const& command, bool json) {
  std::vector<std::string> words{"--socket", socket, "--timeout", "20"};
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  std::ostringstream out, err;
  Client::runGuestWatch(words, out, err);
  if (std::ranges::find(kRefusals, err.str()) != std::end(kRefusals)) return "";
  if (json) return parse(out.str()) ? "" : "not whole: " + out.str().substr(0, 200) + err.str();
  return err.str() == "guestwatch: nothing to show\n" ? "" : "unexpected: " + out.str() + err.str();
}

TEST(CliClientsFaultsTest, TwoHundredClientsSomeHangingUp) {
  DaemonProcess daemon("clients");
  // The inventory changes while the clients run; its VMs make answers longer than a socket's buffer holds.
  std::string scenario = readFile(daemon.dir() / "sim-inventory.json");
  std::string const timeline = R"("timeline": [)";
  scenario.insert(scenario.find(timeline) + timeline.size(), R"(
    {"at": 34, "setVlan": {"portGroup": "dv-web", "vlan": 101}},
    {"at": 36, "rename": {"portGroup": "dv-trunk", "to": "dv-trunk-renamed"}},
    {"at": 38, "setVlan": {"portGroup": "dv-web", "vlan": 102}},
    {"at": 40, "removeHost": "esx-03.lab"},)");
  std::string const vms = R"("vms": [)";
  for (int vm = 0; vm < kBulkVms; ++vm) {
    char mac[18];
    std::snprintf(mac, sizeof(mac), "00:50:56:bb:%02x:%02x", vm / 256, vm % 256);
    scenario.insert(scenario.find(vms) + vms.size(), R"({"name": "bulk-)" + std::to_string(vm) +
                                                         R"(", "host": "esx-01.lab", "nics": [{"mac": ")" + mac +
                                                         R"(", "portGroup": "dv-web"}]},)");
  }
  std::ofstream(daemon.dir() / "sim-inventory.json") << scenario;
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, kSync))
      << daemon.log();
  ASSERT_GT(daemon.dump("agents/1").size(), 256u * 1024) << "no answer longer than a socket's buffer";
  std::size_t const descriptors = daemon.descriptors();
  std::string const slices = daemon.processes();

  struct Command {
    char const* text;
    bool json;
  } const commands[] = {
      {"show guestwatch all", true},
      {"dump agents/1", true},  // the longest answer: the inventory
      {"show guestwatch all mac 00:50:56:AA:01:01", true},
      {"show guestwatch interface Ethernet2 None vnic counters", false},
      {"show guestwatch vm \"vm-1\" Ethernet2 True Network adapter 1 vnic counters", false},
  };
  std::mutex mutex;
  std::vector<std::string> faults;
  std::vector<std::thread> clients;
  for (int c = 0; c < 200; ++c)
    clients.emplace_back([&, c] {
      std::mt19937 random(c);
      for (int i = 0; i < 10; ++i) {
        Command const& command = commands[random() % std::size(commands)];
        // One in three reads the whole answer with the client, the others hang up.
        int const kind = static_cast<int>(random() % 3);
        std::string failure;
        if (kind == 0)
          failure = brokenAnswer(daemon.socketPath(), command.text, command.json);
        else
          hangUp(daemon.socketPath(), command.text, kind == 1, failure);
        if (failure.empty()) continue;
        std::lock_guard lock(mutex);
        faults.push_back(failure);
      }
    });
  for (auto& client : clients) client.join();
  std::set<std::string> const kinds(faults.begin(), faults.end());
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults: " << ::testing::PrintToString(kinds);

  // The daemon serves on, with the same processes and no descriptor more.
  EXPECT_TRUE(parse(daemon.show({"show", "guestwatch", "all"}))) << daemon.log();
  EXPECT_EQ(daemon.processes(), slices);
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.descriptors() == descriptors; }, 5.0))
      << daemon.descriptors() << " descriptors, before " << descriptors;
}

}  // namespace
}  // namespace EndToEnd
