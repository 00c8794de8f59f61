/*
 * Follows a raise from handle to record: Orb::log builds a key from the leading values, asks the
 * policy in force whether that key may pass, and fills the format for the recorder only when it
 * may. Tests that must see or steer the decision install a ScriptedPolicy through the fixture, and
 * the others run without one. The policy is shared by all handles, so the fixture withdraws it
 * after each test. The rate limit test moves the activity clock by hand rather than waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/TestLoop.h"

namespace {

using Orb::LogHandle;
using Orb::LogSeverity;
using Orb::String8;
using Orb::U32;

// Scripted answers; remembers the keys it was asked about.
struct ScriptedPolicy : Orb::LogPolicy {
  bool okToLog(LogHandle&, U32 key) override {
    // Noted before the answer is given, so a refused raise leaves its key here too.
    asked.push_back(key);
    return admit;
  }
  // How many leading values go into the key.
  U32 rateLimitArgs(LogHandle const&) const override { return keyArgs; }
  // Fixed and not zero, so a test can work out the expected key and can tell whether the hash was
  // mixed in.
  U32 idHash(LogHandle const&) const override { return 0x5a5a1234u; }
  bool admit = true;
  U32 keyArgs = 0;
  std::vector<U32> asked;
};

// Counts how often it is made text.
struct Counted {
  // A pointer, so that copies of one Counted add to the same count.
  int* conversions;
  char const* text;
};
// Streaming is the conversion to text being counted, so each call adds one.
std::ostream& operator<<(std::ostream& os, Counted const& c) {
  ++*c.conversions;
  return os << c.text;
}

struct EventLogTest : ::testing::Test {
  Orb::TestLoop testLoop{100.0};
  // Without this a scripted policy would go on answering for the tests that follow.
  void TearDown() override { Orb::logPolicyIs(nullptr); }
  // Installs the policy and also returns it, so that a test can change the answers between raises.
  std::shared_ptr<ScriptedPolicy> scripted() {
    auto p = std::make_shared<ScriptedPolicy>();
    Orb::logPolicyIs(p);
    return p;
  }
  Orb::LogRecorder recorder;
};

// Has nine places for values. At namespace scope it stays registered for the whole run, so several
// tests can raise it.
LogHandle vmEntry("TEST_ADD_VMENTRY", LogSeverity::informational,
                  "VM %s nic %s mac %s portgroup %s vlan %s switch %s       host %s datacenter %s intf %s",
                  "A new VM has been added", Orb::NoActionRequired, 0.0, 1.0, 0);

TEST_F(EventLogTest, HandlesAreFoundByNameWhileTheyLive) {
  EXPECT_EQ(LogHandle::find("TEST_ADD_VMENTRY"), &vmEntry);
  {
    // The inner scope ends the handle's life. Its destructor must take the name out of the
    // registry, or find would return a dangling pointer.
    LogHandle local("TEST_LOCAL", LogSeverity::error, "x", "y", Orb::CallSupportIfPersists, 0.0, 1.0, 0);
    EXPECT_EQ(LogHandle::find("TEST_LOCAL"), &local);
    EXPECT_EQ(local.action(), Orb::CallSupportIfPersists);
  }
  EXPECT_EQ(LogHandle::find("TEST_LOCAL"), nullptr);
}

TEST_F(EventLogTest, FormatIsFilledWithTheValuesInOrder) {
  struct Case {
    char const* format;
    std::vector<String8> values;
    char const* text;
  };
  // Only %s is a place: %d and a lone % stay as written. A place without a value becomes empty, a
  // surplus value is left out of the text but still recorded, and a %s inside a value is not
  // filled again.
  Case const cases[] = {
      {"VM %s migrated to %s.", {"vm-1", "esx-2"}, "VM vm-1 migrated to esx-2."},
      {"Loss of connectivity to vCenter.", {}, "Loss of connectivity to vCenter."},
      {"%s and %s", {"one"}, "one and "},
      {"value %s", {"%s%d%n"}, "value %s%d%n"},
      {"%d %s%", {"x"}, "%d x%"},
      {"%s", {"a", "surplus"}, "a"},
  };
  for (auto const& c : cases) {
    LogHandle h("TEST_FORMAT", LogSeverity::informational, c.format, "", "", 0.0, 1.0, 0);
    // Hands over key 7 directly, so the record must show 7 and not a key computed from the values.
    h.log(7, c.values.data(), static_cast<U32>(c.values.size()));
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.records().empty());
    auto const& r = recorder.records().back();
    EXPECT_EQ(r.text, c.text) << c.format;
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.key, 7u);
    EXPECT_EQ(r.name, "TEST_FORMAT");
  }
}

TEST_F(EventLogTest, RaiseWithoutValuesUsesKeyZero) {
  auto policy = scripted();
  LogHandle h("TEST_COMMUNICATION", LogSeverity::error, "Loss of connectivity.", "", "", 0.0, 1.0, 0);
  Orb::log(h);
  // Exactly 0, although the scripted idHash is not zero: without values the handle hash is not
  // mixed in.
  EXPECT_EQ(policy->asked, std::vector<U32>{0});
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].key, 0u);
  EXPECT_TRUE(recorder.records()[0].values.empty());
  policy->admit = false;
  Orb::log(h);
  EXPECT_EQ(recorder.records().size(), 1u);
}

TEST_F(EventLogTest, KeyHashesTheLeadingValuesXorTheHandleHash) {
  auto policy = scripted();
  struct Case {
    U32 keyArgs;
    std::string keyText;
  };
  // With 3, the key text is "vm" + "nic0" + "mac". The raise has nine values, so 12 takes the same
  // nine as 9 does.
  Case const cases[] = {
      {0, ""}, {3, "vmnic0mac"}, {9, "vmnic0macpgvlanswhostdcEthernet1"}, {12, "vmnic0macpgvlanswhostdcEthernet1"}};
  for (auto const& c : cases) {
    policy->keyArgs = c.keyArgs;
    Orb::log(vmEntry, String8("vm"), String8("nic0"), String8("mac"), String8("pg"), String8("vlan"), String8("sw"),
             String8("host"), String8("dc"), Orb::Name("Ethernet1"));
    U32 const key = Orb::textHash(c.keyText) ^ 0x5a5a1234u;
    EXPECT_EQ(policy->asked.back(), key) << c.keyArgs;
    auto const& r = recorder.records().back();
    EXPECT_EQ(r.key, key);
    EXPECT_EQ(r.values, (std::vector<String8>{"vm", "nic0", "mac", "pg", "vlan", "sw", "host", "dc", "Ethernet1"}));
    EXPECT_EQ(r.text,
              "VM vm nic nic0 mac mac portgroup pg vlan vlan switch sw       host host datacenter dc intf "
              "Ethernet1");
  }
}

// Values are made text only as far as needed: the key needs the first two, the record needs all
// four.
TEST_F(EventLogTest, RefusedRaiseConvertsOnlyTheKeyValues) {
  auto policy = scripted();
  policy->keyArgs = 2;
  policy->admit = false;
  int conversions = 0;
  auto raise = [&] {
    Orb::log(vmEntry, Counted{&conversions, "a"}, Counted{&conversions, "b"}, Counted{&conversions, "c"},
             Counted{&conversions, "d"});
  };
  raise();
  EXPECT_EQ(conversions, 2);
  EXPECT_TRUE(recorder.records().empty());
  policy->admit = true;
  raise();
  // The admitted raise adds 4, not 6: the two texts made for the key are used again in the record.
  EXPECT_EQ(conversions, 2 + 4);
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].key, Orb::textHash("ab") ^ 0x5a5a1234u);
}

TEST_F(EventLogTest, DefaultPolicyLimitsByKeyOnTheActivityClock) {
  // The limit is 60 per key, and the final 1 puts one leading value into the key, so "a" and "b"
  // are limited apart.
  LogHandle login("TEST_LOGIN_ERROR", LogSeverity::error, "Login to vCenter failed. %s", "", "", 60.0, 1.0, 1);
  EXPECT_EQ(login.rateLimitArgs(), 1u);
  EXPECT_EQ(login.idHash(), Orb::textHash("TEST_LOGIN_ERROR"));
  auto texts = [&] {
    std::vector<std::string> t;
    for (auto const& r : recorder.records()) t.push_back(r.text.stringValue());
    return t;
  };
  // At 0 "a" passes. At 30 "a" is refused, while "b" passes under its own key. At 60 "a" passes
  // again, so exactly 60 is enough and the refused raise did not restart the wait.
  Orb::log(login, String8("a"));
  Orb::activityManager()->advanceBy(30);
  Orb::log(login, String8("a"));
  Orb::log(login, String8("b"));
  Orb::activityManager()->advanceBy(30);
  Orb::log(login, String8("a"));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Login to vCenter failed. a", "Login to vCenter failed. b",
                                               "Login to vCenter failed. a"}));
}

// The name is split at its first underscore, with the severity number between the parts: VMWAREVI,
// 3 for error, TEST_ERROR. The percent signs in the value must come out untouched.
TEST_F(EventLogTest, WritesOneLineToStandardError) {
  LogHandle login("VMWAREVI_TEST_ERROR", LogSeverity::error, "Login to vCenter failed. %s", "", "", 0.0, 1.0, 0);
  testing::internal::CaptureStderr();
  Orb::log(login, String8("100% %s"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "%VMWAREVI-3-TEST_ERROR: Login to vCenter failed. 100% %s\n");
}

}  // namespace
