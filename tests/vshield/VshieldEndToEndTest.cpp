// guestwatchd on the example switch and simulated vCenter, its vShield session on the fake manager over
// https with the fake's CA file: the session logs in, the synchronisation fills the model, and the
// password shows nowhere, not even in the most detailed traces.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/vshield/FakeVshield.h"

namespace {

using namespace EndToEnd;
using VshieldTest::FakeRequest;
using VshieldTest::FakeVshield;

using Json = std::unique_ptr<json_t, void (*)(json_t*)>;

// The returned owner releases the document with json_decref. Text that does not parse gives an
// empty owner, which field() turns into a null result, so a dump that is not JSON reads as a
// missing value.
Json parse(std::string const& text) { return Json(json_loads(text.c_str(), 0, nullptr), json_decref); }

// Follows the keys from the root down and stays null from the first one that is missing. The
// result is borrowed from the document, so its owner must outlive every use of it.
json_t const* field(Json const& root, std::initializer_list<char const*> path) {
  json_t const* at = root.get();
  for (char const* key : path) at = at ? json_object_get(at, key) : nullptr;
  return at;
}

TEST(VshieldEndToEndTest, AnHttpsSessionOnTheFakeManagerFillsTheModelAndKeepsThePasswordSecret) {
  if (::access("/usr/bin/openssl", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "python3 or openssl not found";
  FakeVshield fake;
  DaemonProcess daemon("vshield");
  std::string const session = R"("vshield": {"url": ")" + fake.url() + R"(", "username": ")" + fake.options().user +
                              R"(", "password": ")" + fake.options().password + R"(", "caFile": ")" + fake.caFile() +
                              R"("})";
  daemon.configIs(std::regex_replace(readFile(daemon.config()), std::regex(R"("vshield": \{[^}]*\})"), session));
  daemon.traceIs("GuestWatch/0-9");
  daemon.timeScaleIs(1.0);  // the fake manager keeps real time
  daemon.start();

  auto const status = [&] { return parse(daemon.dump("guestwatch/status/session/1")); };
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return json_integer_value(field(status(), {"vShieldSessionStatus", "sessionState"})) == 2;
      },
      20.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  // The first synchronisation comes 15 s after the session agent started.
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return json_object_size(field(status(), {"vs", "vxlanSegment"})) == 2;
      },
      40.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  Json const s = status();
  EXPECT_EQ(json_integer_value(field(s, {"vs", "vxlanSegment", "virtualwire-1", "vni"})), 5001);
  EXPECT_STREQ(json_string_value(field(s, {"vs", "cluster", "domain-c7", "dvsRef"})), "dvs-1");
  EXPECT_STREQ(json_string_value(field(s, {"vs", "networkScope", "vdnscope-1", "desc"})), "Lab transport zone");
  EXPECT_EQ(json_integer_value(field(s, {"vs", "vniRange", "2", "high"})), 7099);
  EXPECT_STREQ(json_string_value(field(s, {"vs", "multicastAddrRange", "1", "low"})), "239.1.0.0");
  // The fake's wire port groups are not in the simulated inventory: the pages have their headers only.
  auto const show = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5"});
    std::ostringstream out;
    Client::runGuestWatch(words, out, out);
    return out.str();
  };
  EXPECT_EQ(
      show({"show", "guestwatch", "vxlan", "segment", "pool", "tz-lab"}),
      "Name:          tz-lab\n"
      "Description:   Lab transport zone\n"
      "Segments:      web, db\n"
      "\n"
      "Vxlan Segment        Cluster              Host                               VTEP IP              DVS      "
      "            VLAN    MTU  \n");
  EXPECT_EQ(show({"show", "guestwatch", "vxlan", "vm"}),
            "Vxlan Segment        VTEP IP              VLAN    VMs                              \n");
  auto const requests = fake.requests();
  EXPECT_TRUE(std::ranges::all_of(requests, [](FakeRequest const& r) { return r.authorized; }));

  std::string const log = daemon.log();
  ASSERT_NE(log.find("/api/2.0/vdn/virtualwires: HTTP 200"), std::string::npos) << "no level-8 trace";
  EXPECT_EQ(log.find("not verified"), std::string::npos);
  std::string const outputs[] = {log, daemon.dump(""), daemon.dump("agents/1"),
                                 daemon.dump("guestwatch/config/session/1/vsConfig")};
  for (auto const& secret : {fake.options().password, fake.basicCredentials()})
    for (auto const& text : outputs) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  daemon.stop();
}

// The example with its vShield session on `fake` with these credentials.
std::string configOn(DaemonProcess const& daemon, FakeVshield const& fake, std::string const& password) {
  std::string const session = R"("vshield": {"url": ")" + fake.url() + R"(", "username": ")" + fake.options().user +
                              R"(", "password": ")" + password + R"(", "caFile": ")" + fake.caFile() + R"("})";
  return std::regex_replace(readFile(daemon.config()), std::regex(R"("vshield": \{[^}]*\})"), session);
}

bool openSslAndPython() { return ::access("/usr/bin/openssl", X_OK) == 0 && ::access("/usr/bin/python3", X_OK) == 0; }

// A settings change takes effect without a restart: a wrong password ends the session and empties the
// model, the right one brings it back, another manager's URL gives that manager's logical switches.
TEST(VshieldEndToEndTest, ASettingsChangeLogsInAnewWithTheNewSettings) {
  if (!openSslAndPython()) GTEST_SKIP() << "python3 or openssl not found";
  FakeVshield fake;
  FakeVshield other(VshieldTest::FakeOptions{.generatedWires = 1});
  DaemonProcess daemon("vshield-settings");
  daemon.timeScaleIs(1.0);  // the fake manager keeps real time
  daemon.configIs(configOn(daemon, fake, fake.options().password));
  daemon.start();
  auto const status = [&] { return parse(daemon.dump("guestwatch/status/session/1")); };
  auto const state = [&] { return json_integer_value(field(status(), {"vShieldSessionStatus", "sessionState"})); };
  auto const segments = [&] { return json_object_size(field(status(), {"vs", "vxlanSegment"})); };
  auto const pool = [&] {
    std::ostringstream out;
    Client::runGuestWatch({"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5", "show", "guestwatch",
                           "vxlan", "segment", "pool", "tz-lab"},
                          out, out);
    return out.str();
  };
  // The first synchronisation comes 15 s after the session agent started, then every 30 s.
  ASSERT_TRUE(daemon.waitFor([&] { return state() == 2 && segments() == 2; }, 40.0)) << daemon.log();
  pid_t const slice = static_cast<pid_t>(json_integer_value(field(parse(daemon.processes()), {"slices", "1", "pid"})));

  daemon.configIs(configOn(daemon, fake, "not-the-password"));
  daemon.reload();
  // Within a heartbeat period or two.
  ASSERT_TRUE(daemon.waitFor([&] { return state() != 2 && segments() == 0; }, 12.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  EXPECT_EQ(pool(), "guestwatch: no transport zone named tz-lab in the vShield configuration\n");
  std::size_t const refused = fake.requests().size();

  daemon.configIs(configOn(daemon, fake, fake.options().password));
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return state() == 2 && segments() == 2; }, 45.0)) << daemon.log();
  EXPECT_NE(pool().find("Segments:      web, db\n"), std::string::npos) << pool();
  EXPECT_GT(fake.requests().size(), refused);

  daemon.configIs(configOn(daemon, other, other.options().password));
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return segments() == 3 && field(status(), {"logicalSwitch", "virtualwire-g0"});
      },
      45.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  EXPECT_NE(pool().find("Segments:      web, db, gen-0\n"), std::string::npos) << pool();
  std::size_t const toFirst = fake.requests().size();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_EQ(fake.requests().size(), toFirst) << "the first manager is not asked any more";
  EXPECT_EQ(json_integer_value(field(parse(daemon.processes()), {"slices", "1", "pid"})), slice) << "no restart";
  daemon.stop();
}

// A manager that locks an account after a few refused logins must not see one every 5 s: a refused login
// is tried again after 5 s, then 10, 20... and its message is written once a minute. New settings go at once.
TEST(VshieldEndToEndTest, ARefusedLoginIsTriedAgainAfterABackOffNotAtEveryHeartbeat) {
  if (!openSslAndPython()) GTEST_SKIP() << "python3 or openssl not found";
  FakeVshield fake;
  DaemonProcess daemon("vshield-refused");
  daemon.timeScaleIs(1.0);  // the fake manager keeps real time
  daemon.configIs(configOn(daemon, fake, "not-the-password"));
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return !fake.requests().empty(); }, 20.0)) << daemon.log();
  // Logins at 0, 5, 15 and 35 s; a heartbeat every 5 s would have made 10.
  std::this_thread::sleep_for(std::chrono::seconds(45));
  std::size_t const logins = fake.requests().size();
  EXPECT_GE(logins, 3u);
  EXPECT_LE(logins, 5u);
  EXPECT_EQ(daemon.logCount("RPC_FAULT: The RPC Login"), 1u) << daemon.log();
  // The message says what was refused, where, and what to check.
  EXPECT_EQ(daemon.logCount("RPC_FAULT: The RPC Login (login refused for user " + fake.options().user + " at " +
                            fake.url() + ": check username and password (see docs/real-vshield.md)"),
            1u)
      << daemon.log();

  daemon.configIs(configOn(daemon, fake, fake.options().password));
  daemon.reload();
  EXPECT_TRUE(daemon.waitFor(
      [&] {
        return json_integer_value(field(parse(daemon.dump("guestwatch/status/session/1")),
                                        {"vShieldSessionStatus", "sessionState"})) == 2;
      },
      4.0))
      << "the new password goes at once: " << daemon.log();
  daemon.stop();
}

}  // namespace
