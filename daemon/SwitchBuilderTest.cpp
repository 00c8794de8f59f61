// The order in which a reload writes a session's settings: what the agent sees between two writes.
#include "daemon/SwitchBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vmwarevi/VsConfigComplete.h"

namespace Host {
namespace {

// Each state of the automatic-VLAN settings that a write of one of them shows: "on 1-150", "off 1-4094".
struct AutoVlanStates : VmwareVI::ViConfig::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> seen;
  void onAutoVlan() override { note(); }
  void onAllowedVlans() override { note(); }
  void note() { seen.push_back(text(*notifier())); }
  static std::string text(VmwareVI::ViConfig const& c) {
    return (c.autoVlan() ? "on " : "off ") + c.allowedVlans().stringValue();
  }
};

// Whatever the change, the agent never sees autoVlan on with a range that neither the old nor the new
// settings give it: every state it sees is the old one, the new one, or autoVlan off.
TEST(SwitchBuilderTest, AutoVlanAndItsRangeNeverAllowMoreThanTheOldOrTheNewSettings) {
  struct Settings {
    bool autoVlan;
    char const* range;
  };
  Settings const before[] = {{false, "1-4094"}, {true, "1-4094"}};
  Settings const after[] = {{false, "1-4094"}, {true, "1-4094"}, {false, "1-150"}, {true, "1-150"}};
  for (Settings const& b : before) {
    for (Settings const& a : after) {
      VmwareVI::ViConfig::Ptr const vi(new VmwareVI::ViConfig("viConfig"));
      vi->autoVlanIs(b.autoVlan);
      vi->allowedVlansIs(b.range);
      std::string const old = AutoVlanStates::text(*vi);
      Orb::Ptr<AutoVlanStates> const states(new AutoVlanStates(vi));
      VcenterConfig wanted;
      wanted.autoVlan = a.autoVlan;
      wanted.allowedVlans = a.range;
      autoVlanIs(*vi, wanted);
      std::string const now = AutoVlanStates::text(*vi);
      SCOPED_TRACE(old + " to " + now);
      EXPECT_EQ(now, std::string(a.autoVlan ? "on " : "off ") + a.range);
      for (std::string const& s : states->seen) EXPECT_TRUE(s == old || s == now || s.starts_with("off ")) << s;
    }
  }
}

// The vShield settings whenever they are complete, as the agent reads them at a notification.
struct VsStates : VmwareVI::VsConfig::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> complete;
  void onUrl() override { note(); }
  void onUsername() override { note(); }
  void onPassword() override { note(); }
  void onCaFile() override { note(); }
  void onInsecureSkipVerify() override { note(); }
  void note() {
    if (VmwareVI::complete(*notifier())) complete.push_back(text(*notifier()));
  }
  static std::string text(VmwareVI::VsConfig const& c) {
    return c.url().stringValue() + " " + c.username().stringValue() + " " + c.password().stringValue() + " " +
           c.caFile().stringValue() + (c.insecureSkipVerify() ? " insecure" : "");
  }
};

// A change of any vShield setting is seen as one change of complete settings, the new ones: no request goes
// out with a new URL and the old credentials.
TEST(SwitchBuilderTest, AVshieldSettingsChangeIsSeenWholeOnce) {
  VshieldConfig const old{"https://vsm-a", "admin", "pw-a", "/etc/a.pem", false};
  struct Case {
    char const* what;
    VshieldConfig now;
    std::size_t changes;
  } const cases[] = {
      {"nothing", old, 0},
      {"URL", {"https://vsm-b", "admin", "pw-a", "/etc/a.pem", false}, 1},
      {"user", {"https://vsm-a", "operator", "pw-a", "/etc/a.pem", false}, 1},
      {"password", {"https://vsm-a", "admin", "pw-b", "/etc/a.pem", false}, 1},
      {"CA file", {"https://vsm-a", "admin", "pw-a", "/etc/b.pem", false}, 1},
      {"verification", {"https://vsm-a", "admin", "pw-a", "", true}, 1},
      {"all", {"https://vsm-b", "operator", "pw-b", "/etc/b.pem", true}, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    VmwareVI::VsConfig::Ptr const vs(new VmwareVI::VsConfig("vsConfig"));
    vshieldIs(*vs, old);
    Orb::Ptr<VsStates> const states(new VsStates(vs));
    vshieldIs(*vs, c.now);
    std::string const wanted = VsStates::text(*vs);
    EXPECT_EQ(states->complete, std::vector<std::string>(c.changes, wanted));
  }
}

}  // namespace
}  // namespace Host
