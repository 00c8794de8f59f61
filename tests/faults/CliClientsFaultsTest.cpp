// guestwatchd's CLI under 200 clients at once while the inventory changes, some of them hanging up
// mid-answer: every answer that is read is whole (or the refusal of a client beyond the most the daemon
// serves at once), the daemon serves on and keeps no descriptor. The clients start once the uplinks are tied
// to the interfaces, so the counters commands answer tables, which go through the worker thread.
#include <gtest/gtest.h>
#include <jansson.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/orb/Fd.h"
#include "platform/orb/Printable.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

constexpr int kBulkVms = 600;
// A client waits this long for its answer: 200 clients' answers queue behind each other, for tens of seconds
// under the sanitizers on a loaded machine.
constexpr int kPatienceSeconds = 120;
// The daemon's refusals under load: beyond its most connections, and beyond what the slice's channel queues
// while the slice is busy.
constexpr char const* kRefusals[] = {"% Too many CLI connections, try again later\n",
                                     "% Slice 1 cannot take commands now\n"};

// A connection to the daemon's socket; `failure` set when there is none.
Orb::Fd connected(std::string const& socket, std::string& failure) {
  Orb::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    failure = std::string("cannot connect: ") + std::strerror(errno);
    return Orb::Fd(-1);
  }
  return fd;
}

// A client that hangs up: after sending its command, or after the first bytes of the answer; `failure` set
// when the daemon did not answer in time.
std::string hangUp(std::string const& socket, std::string const& command, bool afterSending, std::string& failure) {
  Orb::Fd const fd = connected(socket, failure);
  if (fd.get() < 0) return "";
  std::string const line = command + "\n";
  ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL);
  if (afterSending) return "";
  pollfd p{fd.get(), POLLIN, 0};
  char buffer[512];
  ssize_t const n = ::poll(&p, 1, kPatienceSeconds * 1000) == 1 ? ::recv(fd.get(), buffer, sizeof(buffer), 0) : -1;
  if (n < 0) failure = "no answer in time to " + command;
  return std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
}

// What the daemon answers to `line`, sent as raw bytes, up to its close (or 20 s without a byte).
std::string rawAnswer(std::string const& socket, std::string const& line) {
  std::string failure;
  Orb::Fd const fd = connected(socket, failure);
  if (fd.get() < 0) return failure;
  ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL);
  std::string answer;
  pollfd p{fd.get(), POLLIN, 0};
  char buffer[4096];
  for (ssize_t n; ::poll(&p, 1, 20000) == 1 && (n = ::recv(fd.get(), buffer, sizeof(buffer), 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  return answer;
}

// A table's lines in order: the order of its rows is the order of the entries, which changes under load.
std::vector<std::string> sortedLines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::ranges::sort(lines);
  return lines;
}

// The client's run of `command`: what it printed; `failure` set when that is neither a whole answer (a JSON
// document, or the lines of `table`) nor a refusal under load.
std::string answer(std::string const& socket, std::string const& command, std::string const& table,
                   std::string& failure) {
  // The show-all document as the agent wrote it, not the client's table.
  std::vector<std::string> args{"--socket", socket, "--timeout", std::to_string(kPatienceSeconds), "--json"};
  std::ranges::copy(words(command), std::back_inserter(args));
  std::ostringstream out, err;
  Client::runGuestWatch(args, out, err);
  if (std::ranges::find(kRefusals, err.str()) != std::end(kRefusals)) return "";
  bool const whole = table.empty() ? bool(parse(out.str())) : sortedLines(out.str()) == sortedLines(table);
  if (!whole) failure = "not whole: " + out.str().substr(0, 200) + err.str();
  return out.str();
}

TEST(CliClientsFaultsTest, TwoHundredClientsSomeHangingUp) {
  DaemonProcess daemon("clients");
  // The inventory changes while the clients run: they start once the uplinks are tied (a minute in), and go
  // on until they have seen the last change, however long the clients take on a loaded machine. Its VMs make
  // answers longer than a socket's buffer holds.
  daemon.timelineIs(R"(
    {"at": 65, "setVlan": {"portGroup": "dv-web", "vlan": 101}},
    {"at": 67, "removeHost": "esx-03.lab"},
    {"at": 69, "setVlan": {"portGroup": "dv-web", "vlan": 102}},
    {"at": 71, "rename": {"portGroup": "dv-trunk", "to": "dv-trunk-renamed"}})");
  daemon.bulkVmsAdd(kBulkVms);
  daemon.start();
  std::string const intfCounters = "show guestwatch interface Ethernet2 None vnic counters";
  std::string const vmCounters = "show guestwatch vm \"vm-1\" Ethernet2 True Network adapter 1 vnic counters";
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.reply(words(intfCounters)).out.find("bulk-0 ") != std::string::npos; },
                             kCorrelated))
      << daemon.log();
  ASSERT_GT(daemon.dump("agents/1").size(), 256u * 1024) << "no answer longer than a socket's buffer";
  std::size_t const descriptors = daemon.descriptors();
  std::string const slices = daemon.processes();
  // The tables do not change with the inventory changes: none is of Ethernet2's host, its VMs or their counters.
  std::string const intfTable = daemon.reply(words(intfCounters)).out;
  std::string const vmTable = daemon.reply(words(vmCounters)).out;
  ASSERT_NE(vmTable.find("bulk-599 "), std::string::npos) << vmTable;

  struct Command {
    std::string text;
    std::string table;  // empty: a JSON answer
  } const commands[] = {
      {"show guestwatch all", ""},
      {"dump agents/1", ""},  // the longest answer: the inventory
      {"show guestwatch all mac 00:50:56:AA:01:01", ""},
      {intfCounters, intfTable},
      {vmCounters, vmTable},
  };
  std::mutex mutex;
  std::vector<std::string> faults;
  std::vector<std::thread> clients;
  std::atomic<bool> changed = false;
  auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kPatienceSeconds);
  for (int c = 0; c < 200; ++c)
    clients.emplace_back([&, c] {
      std::mt19937 random(c);
      for (int i = 0; i < 10 || (!changed && std::chrono::steady_clock::now() < giveUp); ++i) {
        Command const& command = commands[random() % std::size(commands)];
        // One in three reads the whole answer with the client, the others hang up.
        int const kind = static_cast<int>(random() % 3);
        std::string failure;
        if (kind == 0 && answer(daemon.socketPath(), command.text, command.table, failure).find("dv-trunk-renamed") !=
                             std::string::npos)
          changed = true;
        if (kind != 0) hangUp(daemon.socketPath(), command.text, kind == 1, failure);
        if (failure.empty()) continue;
        std::lock_guard lock(mutex);
        faults.push_back(failure);
      }
    });
  for (auto& client : clients) client.join();
  EXPECT_TRUE(changed) << "no client saw the inventory change";
  std::set<std::string> const kinds(faults.begin(), faults.end());
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults: " << ::testing::PrintToString(kinds);

  // The daemon serves on, with the same processes and no descriptor more.
  EXPECT_TRUE(parse(daemon.show({"--json", "show", "guestwatch", "all"}))) << daemon.log();
  EXPECT_EQ(daemon.processes(), slices);
  EXPECT_EQ(sortedLines(daemon.reply(words(intfCounters)).out), sortedLines(intfTable));
  // At most as many: the count before may hold one a request had just opened (the answer's socket, a
  // connection to vCenter).
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.descriptors() <= descriptors; }, 5.0))
      << daemon.descriptors() << " descriptors, before " << descriptors;
}

}  // namespace
}  // namespace EndToEnd

namespace EndToEnd {
namespace {

// Bytes a terminal would act on (ESC sequences, BEL), NUL and bytes that are no UTF-8, in every place where
// an answer or a trace repeats what the client sent: each comes back printable, as "\\xHH".
TEST(CliClientsFaultsTest, RawClientBytesComeBackPrintable) {
  using namespace std::string_literals;
  DaemonProcess daemon("raw-bytes");
  daemon.start();
  std::vector<std::string> const counters{"show", "guestwatch", "interface", "Ethernet2", "None", "vnic", "counters"};
  ASSERT_TRUE(
      daemon.waitFor([&] { return daemon.reply(counters).out.find("web-01") != std::string::npos; }, kCorrelated))
      << daemon.log();
  struct Case {
    std::string line;
    std::string answer;  // its start
  } const cases[] = {
      {"show guestwatch all mac \x1b[2J\0\xff\n"s, "% Not a MAC address: \"\\x1b[2J\\x00\\xff\"\n"},
      {"slice \x1b]0;t\x07\xfe show guestwatch all\n"s, "% Slice \\x1b]0;t\\x07\\xfe is not running\n"},
      {"show guestwatch interface Ethernet2 \x1b[31m\xc3\0 vnic counters\n"s,
       "\\x1b[31m\\xc3\\x00\nPhysical Intf: Ethernet2\nHost: esx-01.lab/dvs-lab/uplink1\n"},
      {"show guestwatch debug vm \x1b]0;owned\x07\0\n"s, ""},
      {"dump \x1b[2J\xff\n"s, "% nothing at \"\\x1b[2J\\xff\"\n"},
  };
  for (auto const& c : cases) {
    std::string const answer = rawAnswer(daemon.socketPath(), c.line);
    EXPECT_TRUE(answer.starts_with(c.answer)) << Orb::printable(c.line) << ": " << Orb::printable(answer);
    EXPECT_TRUE(std::ranges::all_of(answer, [](char b) { return b == '\n' || (b >= 0x20 && b < 0x7f); }))
        << Orb::printable(c.line) << ": " << Orb::printable(answer);
  }
  // A pass of the slice's loop writes its traces when it ends, after its answers: the last command's trace
  // (the supervisor's and the slice's) comes in its own time.
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.logCount("cmd: dump \\x1b[2J\\xff\n") == 2; }, RealSeconds{10.0}))
      << daemon.log();
  std::string const log = daemon.log();
  EXPECT_NE(log.find("Unknown vmname: \\x1b]0;owned\\x07\\x00\n"), std::string::npos) << log;
  EXPECT_EQ(log.find_first_of("\x1b\x07\xff\xfe"s + '\0'), std::string::npos) << Orb::printable(log);
}

}  // namespace
}  // namespace EndToEnd
