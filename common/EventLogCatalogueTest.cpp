#include "common/EventLogCatalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace GuestWatch {
namespace {

TEST(EventLogCatalogue, AllElevenMessagesExistUnderTheirNamesWithTheirSeverity) {
  struct Row {
    char const* name;
    Orb::LogSeverity severity;
    int placeholders;
  } const rows[] = {
      {"VMWAREVI_LOGIN_ERROR", Orb::LogSeverity::error, 1},
      {"VMWAREVI_RPC_FAULT", Orb::LogSeverity::error, 1},
      {"VMWAREVI_CONNECT_FAILED", Orb::LogSeverity::error, 1},
      {"VMWAREVI_COMMUNICATION_ERROR", Orb::LogSeverity::error, 0},
      {"VMWAREVI_AGENT_RESTART", Orb::LogSeverity::error, 0},
      {"VMWAREVI_VMOTION_STARTED", Orb::LogSeverity::informational, 3},
      {"VMWAREVI_VMOTION_END", Orb::LogSeverity::informational, 2},
      {"VMWAREVI_VCENTER_CONNECTED", Orb::LogSeverity::informational, 1},
      {"GUESTWATCHSESS_ADD_VMENTRY", Orb::LogSeverity::informational, 9},
      {"GUESTWATCHSESS_DEL_VMENTRY", Orb::LogSeverity::informational, 9},
      {"GUESTWATCHSESS_RESTART_CONFIG", Orb::LogSeverity::informational, 0},
  };
  for (auto const& row : rows) {
    Orb::LogHandle* handle = Orb::LogHandle::find(row.name);
    ASSERT_NE(handle, nullptr) << row.name;
    EXPECT_EQ(handle->severity(), row.severity) << row.name;
    std::string const format = handle->format().stringValue();
    int count = 0;
    for (auto at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + 2)) ++count;
    EXPECT_EQ(count, row.placeholders) << row.name;
    for (auto const* text : {&handle->format(), &handle->explanation(), &handle->action()}) {
      ASSERT_FALSE(text->empty()) << row.name;
      EXPECT_NE(text->stringValue().front(), ' ') << row.name;
      EXPECT_NE(text->stringValue().back(), ' ') << row.name;
    }
  }
}

TEST(EventLogCatalogue, RunsOfBlanksBelongToTheTexts) {
  auto has = [](Orb::String8 const& text, char const* run) {
    return text.stringValue().find(run) != std::string::npos;
  };
  EXPECT_TRUE(has(eventLog("GUESTWATCHSESS_ADD_VMENTRY").format(), "switch %s       host"));
  EXPECT_EQ(eventLog("GUESTWATCHSESS_DEL_VMENTRY").format(), eventLog("GUESTWATCHSESS_ADD_VMENTRY").format());
  EXPECT_TRUE(has(eventLog("VMWAREVI_LOGIN_ERROR").explanation(), "login       to vCenter"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_LOGIN_ERROR").explanation(), "and  password"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_LOGIN_ERROR").action(), "vSwitch       session"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_RPC_FAULT").explanation(), "the        RPC"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_CONNECT_FAILED").action(), "and       verify"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_COMMUNICATION_ERROR").explanation(), "after a       session"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_AGENT_RESTART").explanation(), "after a       session"));
  EXPECT_TRUE(has(eventLog("VMWAREVI_VCENTER_CONNECTED").explanation(), "connection       with"));
  EXPECT_EQ(eventLog("VMWAREVI_RPC_FAULT").action(), Orb::CallSupportIfPersists);
  EXPECT_EQ(eventLog("GUESTWATCHSESS_RESTART_CONFIG").action(), Orb::NoActionRequired);
}

TEST(EventLogCatalogue, TheAccessorGivesTheRegisteredHandleAndRefusesOtherNames) {
  EXPECT_EQ(&eventLog("VMWAREVI_COMMUNICATION_ERROR"), Orb::LogHandle::find("VMWAREVI_COMMUNICATION_ERROR"));
  EXPECT_THROW(eventLog("VMWAREVI_NO_SUCH_MESSAGE"), std::invalid_argument);
}

}  // namespace
}  // namespace GuestWatch
