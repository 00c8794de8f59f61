#include "platform/vmwarevi/PnicConfigId.h"

#include <gtest/gtest.h>

namespace VmwareVI::Data {
namespace {

// Each of the switch data moves the id; the other fields leave it.
TEST(PnicConfigIdTest, FollowsTheSwitchDataOnly) {
  Pnic base;
  base.switchId = "key-vim.host.VirtualSwitch-vSwitch0";
  base.deviceName = "vmnic0";
  base.mtu = 1500;
  auto const id = pnicConfigId(base);
  EXPECT_NE(id, 0u);
  std::vector<std::pair<char const*, void (*)(Pnic&)>> const changes = {
      {"switchId", [](Pnic& p) { p.switchId = "key-vim.host.VirtualSwitch-vSwitch1"; }},
      {"dvsName", [](Pnic& p) { p.dvsName = "dvs-lab"; }},
      {"uplinkName", [](Pnic& p) { p.uplinkName = "uplink1"; }},
      {"deviceName", [](Pnic& p) { p.deviceName = "vmnic1"; }},
      {"mtu", [](Pnic& p) { p.mtu = 9000; }},
  };
  for (auto const& [what, change] : changes) {
    Pnic p = base;
    change(p);
    EXPECT_NE(pnicConfigId(p), id) << what;
  }
  Pnic other = base;
  other.macAddress = "00:25:b5:00:00:01";
  other.vendor = "Intel";
  other.linkStatus = Interface::LinkStatus::down;
  EXPECT_EQ(pnicConfigId(other), id);
}

}  // namespace
}  // namespace VmwareVI::Data
