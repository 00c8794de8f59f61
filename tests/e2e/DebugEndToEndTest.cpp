// "show guestwatch debug" against guestwatchd on the simulated vCenter, through the client: the scenario's
// inventory in the whole document and in the one-object views, unknown names, a client that goes, and a
// small command beside large documents.
#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/cmdreq/UnixSocket.h"
#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

constexpr double kSynchronised = 75.0;  // the update connection reads the inventory on its second poll

struct DebugEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  std::string debug(std::vector<std::string> const& words) const {
    std::vector<std::string> command{"show", "guestwatch", "debug"};
    command.insert(command.end(), words.begin(), words.end());
    return daemon.show(command);
  }
  // Whether the one-object view equals its member of the whole document; the periodic host query may
  // change the inventory between the two, so a caller retries.
  bool viewIsMemberOfAll(char const* collection, std::string const& option, std::string const& name) const {
    Json const all = parse(debug({"all"}));
    return debug({option, name}) == dumped(field(all, {collection, name.c_str()})) + "\n";
  }
};

TEST_F(DebugEndToEndTest, TheViewsShowTheScenarioAndAClientThatGoesLeavesTheAgentServing) {
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, kSynchronised))
      << daemon.log();
  std::string const allText = debug({"all"});
  Json const all = parse(allText);
  ASSERT_TRUE(all) << allText;
  EXPECT_TRUE(allText.starts_with(R"({"name": "vi", "objType": "VmwareVI::VI", "connected": true, )")) << allText;
  EXPECT_EQ(json_object_size(field(all, {"esxHost"})), 3u);
  EXPECT_EQ(json_object_size(field(all, {"vm"})), 7u);
  EXPECT_EQ(textOf(field(all, {"dvs", "dvs-1", "dvsName"})), "dvs-lab");
  EXPECT_EQ(textOf(field(all, {"dcRefTodcName", "datacenter-1"})), "DC-Lab") << allText;

  json_t const* const vm = field(all, {"vm", "vm-1"});
  EXPECT_EQ(textOf(json_object_get(vm, "vmName")), "web-01") << dumped(vm);
  EXPECT_EQ(textOf(json_object_get(vm, "hostRef")), "host-1") << dumped(vm);
  json_t const* const vnics = json_object_get(vm, "vnic");
  ASSERT_EQ(json_object_size(vnics), 1u) << dumped(vm);
  EXPECT_EQ(textOf(json_object_get(json_object_iter_value(json_object_iter(const_cast<json_t*>(vnics))), "macAddress")),
            "00:50:56:aa:01:01");
  EXPECT_TRUE(daemon.waitFor([&] { return viewIsMemberOfAll("vm", "vm", "vm-1"); }, 20.0)) << debug({"vm", "vm-1"});

  json_t const* const host = field(all, {"esxHost", "host-1"});
  EXPECT_EQ(textOf(json_object_get(host, "hostName")), "esx-01.lab") << dumped(host);
  EXPECT_EQ(textOf(json_object_get(host, "serviceTag")), "7XK2QM2") << dumped(host);
  EXPECT_EQ(textOf(field(all, {"esxHost", "host-1", "pnic", "vmnic0", "macAddress"})), "00:25:b5:01:00:00");
  EXPECT_EQ(json_object_size(json_object_get(host, "vnic")), 2u) << dumped(host);
  EXPECT_TRUE(daemon.waitFor([&] { return viewIsMemberOfAll("esxHost", "esx", "host-1"); }, 20.0))
      << debug({"esx", "host-1"});

  // What was asked, and what the references look like.
  for (auto const& words : {std::vector<std::string>{"vm", "web-01"}, {"vm", "vm-404"}})
    EXPECT_EQ(debug(words), "guestwatch: no VM with reference " + words[1] +
                                " (references look like vm-12; `show guestwatch debug all` lists them under \"vm\")\n");
  EXPECT_EQ(debug({"esx", "esx-01.lab"}),
            "guestwatch: no ESX host with reference esx-01.lab (references look like host-12; `show guestwatch debug "
            "all` lists them under \"esxHost\")\n");
  EXPECT_EQ(debug({"x"}),
            "guestwatch: debug takes all, vm VM-REFERENCE or esx HOST-REFERENCE\n"
            "usage: show guestwatch debug all\n"
            "       show guestwatch debug vm VM-REFERENCE\n"
            "       show guestwatch debug esx HOST-REFERENCE\n");

  // A client that asks for the whole inventory and hangs up without reading.
  for (int i = 0; i < 3; ++i) {
    int const fd = Agent::connectUnix(daemon.socketPath());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Agent::sendAll(fd, "show guestwatch debug all\n"));
    close(fd);
  }
  EXPECT_TRUE(daemon.waitFor([&] { return viewIsMemberOfAll("esxHost", "esx", "host-1"); }, 20.0));
  EXPECT_TRUE(debug({"all"}).starts_with(R"({"name": "vi", )"));
}

// Beside several clients reading the whole document of a large inventory, a small command is answered
// without waiting for them, and each of them gets the document whole, byte for byte jansson's own text of it.
TEST_F(DebugEndToEndTest, ASmallCommandBesideLargeDocumentsIsAnsweredAtOnceAndTheyComeWhole) {
  constexpr int kBulkVms = 8000;  // about 7 MB of document
  constexpr int kLargeClients = 4;
  constexpr double kPatience = 120.0;
  ASSERT_TRUE(daemon.startWithBulkVms(kBulkVms)) << daemon.log();
  std::string const last = "\"bulk-" + std::to_string(kBulkVms - 1) + "\"";
  // Whole: jansson's text of what it holds, every VM of the inventory in it.
  auto whole = [&](std::string const& document) {
    Json const all = parse(document);
    return all && document == dumped(all.get()) + "\n" && json_object_size(field(all, {"vm"})) == kBulkVms + 7;
  };
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
  Clock::time_point start = Clock::now();
  std::string const alone = daemon.reply(words("show guestwatch debug all"), kPatience).out;
  double const aloneSeconds = seconds(start);
  ASSERT_TRUE(whole(alone)) << alone.substr(0, 200);

  std::vector<std::string> documents(kLargeClients);
  std::vector<std::thread> clients;
  for (auto& document : documents)
    clients.emplace_back([&] { document = daemon.reply(words("show guestwatch debug all"), kPatience).out; });
  // The small command comes after the large ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  start = Clock::now();
  std::string const vm = debug({"vm", "vm-1"});
  double const besideSeconds = seconds(start);
  for (auto& client : clients) client.join();
  EXPECT_NE(vm.find(last), std::string::npos) << vm;
  EXPECT_LT(besideSeconds, aloneSeconds / 2) << "one document alone took " << aloneSeconds << " s";
  for (auto const& document : documents) EXPECT_TRUE(whole(document)) << document.size() << " bytes";
}

}  // namespace
}  // namespace EndToEnd
