// A distributed switch's new display name reaches the interface entries whose switch id is its UUID.
#include "vms/DVSSm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vms/PortGroupTestSupport.h"

namespace {

using namespace GuestWatch;
using Strings = std::vector<std::string>;

// The Session base supplies vi, status and sm. Entering a switch in vi makes the session create
// its machine, so most tests never build one themselves.
struct DVSSmTest : ::testing::Test, PortGroupTest::Session {
  // Interface -> switch id; every entry starts with the switch name "old".
  void interfaces(std::map<std::string, std::string> const& switchIds) {
    for (auto const& [intf, id] : switchIds) {
      auto const e = status.intfStatusIs(intf);
      e->switchIdIs(id);
      e->switchNameIs("old");
    }
  }
  // Returns every interface entry, so a comparison also catches an entry that was renamed by
  // mistake.
  std::map<std::string, std::string> names() const {
    std::map<std::string, std::string> out;
    for (auto it = status.intfStatusIteratorConst(); it; ++it)
      out[it.key().stringValue()] = it->switchName().stringValue();
    return out;
  }
  // Drops the handler's own entry trace, which is written even when no interface matches, and
  // keeps one message per renamed interface.
  Strings renames() const {
    Strings out;
    for (auto const& m : traces.recent())
      if (m.starts_with("changing switch ")) out.push_back(m);
    return out;
  }
  SessionTest::Traces traces;
};

// The switch gets uuId and then newName. The expected names must list all five interfaces, the
// untouched ones included, and the expected traces must be in the order the entries are walked.
struct RenameCase {
  char const* what;
  char const* uuId;
  char const* newName;
  std::map<std::string, std::string> renamed;  // interface -> switch name afterwards
  Strings traced;
};

TEST_F(DVSSmTest, RenamesTheInterfacesBehindTheSwitch) {
  std::vector<RenameCase> const cases = {
      {"several interfaces, one trace each",
       "uuid-dvs-1",
       "dvs-prod",
       {{"Ethernet1", "dvs-prod"},
        {"Ethernet2", "old"},
        {"Ethernet3", "old"},
        {"Ethernet4", "old"},
        {"Port-Channel10", "dvs-prod"}},
       {"changing switch uuid-dvs-1 name to dvs-prod intf Ethernet1",
        "changing switch uuid-dvs-1 name to dvs-prod intf Port-Channel10"}},
      {"an empty name is copied",
       "uuid-dvs-1",
       "",
       {{"Ethernet1", ""}, {"Ethernet2", "old"}, {"Ethernet3", "old"}, {"Ethernet4", "old"}, {"Port-Channel10", ""}},
       {"changing switch uuid-dvs-1 name to  intf Ethernet1",
        "changing switch uuid-dvs-1 name to  intf Port-Channel10"}},
      {"an empty uuId renames nothing, not even empty switch ids",
       "",
       "dvs-prod",
       {{"Ethernet1", "old"},
        {"Ethernet2", "old"},
        {"Ethernet3", "old"},
        {"Ethernet4", "old"},
        {"Port-Channel10", "old"}},
       {}},
  };
  // Ethernet2 differs in letter case only, Ethernet3 has no switch id, Ethernet4 is behind a standard switch.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const dvs = vi.dvsIs("dvs-1");
    dvs->uuIdIs(c.uuId);
    // This name differs from each newName, so the call under test is a real change in every case,
    // the empty name included.
    dvs->dvsNameIs("before");
    // The status outlives a case, so this also puts the names changed by the case before back to
    // "old".
    interfaces({{"Ethernet1", "uuid-dvs-1"},
                {"Ethernet2", "UUID-DVS-1"},
                {"Ethernet3", ""},
                {"Ethernet4", "key-vim.host.VirtualSwitch-vSwitch0host-1"},
                {"Port-Channel10", "uuid-dvs-1"}});
    // Setting "before" already runs the handler. In the second case it finds the entries left by
    // the first and traces their renaming, which must not count here.
    traces.clear();
    dvs->dvsNameIs(c.newName);
    EXPECT_EQ(names(), c.renamed);
    EXPECT_EQ(renames(), c.traced);
    vi.dvsDel("dvs-1");
  }
}

TEST_F(DVSSmTest, ANewMachineRenamesNothingAndARemovedSwitchLeavesTheName) {
  auto const dvs = vi.dvsIs("dvs-1");
  dvs->uuIdIs("uuid-dvs-1");
  // No interface entry exists yet, so this rename changes nothing. It only gives the switch a name
  // before its second machine is made.
  dvs->dvsNameIs("dvs-lab");
  vi.dvsDel("dvs-1");
  interfaces({{"Ethernet1", "uuid-dvs-1"}});
  vi.dvsIs("dvs-1", dvs);  // a machine for a switch that has its name already
  ASSERT_TRUE(sm->dvsSm("dvs-1"));
  EXPECT_EQ(sm->dvsSm("dvs-1")->name(), Orb::Name("dvs-1"));
  // Starting the machine only sets its initialised flag, so Ethernet1 keeps "old" although its
  // switch id matches and the switch is already called dvs-lab.
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"Ethernet1", "old"}}));
  dvs->dvsNameIs("dvs-prod");
  vi.dvsDel("dvs-1");
  // The test still holds the switch object and can rename it, but its machine went with the
  // deletion, so nothing carries "gone" into the status.
  dvs->dvsNameIs("gone");
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"Ethernet1", "dvs-prod"}}));
}

TEST_F(DVSSmTest, AUuIdChangeAloneRunsNothingTheNextRenameUsesIt) {
  interfaces({{"Ethernet1", "uuid-a"}, {"Ethernet2", "uuid-b"}});
  auto const dvs = vi.dvsIs("dvs-1");
  dvs->uuIdIs("uuid-a");
  // The machine watches the name attribute only. The handler reads the UUID when it runs, so the
  // rename below matches uuid-b and reaches Ethernet2, not Ethernet1.
  dvs->uuIdIs("uuid-b");
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"Ethernet1", "old"}, {"Ethernet2", "old"}}));
  dvs->dvsNameIs("new");
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"Ethernet1", "old"}, {"Ethernet2", "new"}}));
}

TEST_F(DVSSmTest, RebindingToAnotherSwitchRenamesByIt) {
  interfaces({{"Ethernet1", "uuid-b"}});
  auto const machine =
      dVSSmFactory({.dvs = Orb::Ptr<VmwareVI::DVS const>(vi.dvsIs("dvs-1")), .guestWatchSm = sm.ptr()});
  EXPECT_TRUE(machine->initialized());
  // Made outside the inventory, so the session has no machine for this switch and only the rebound
  // one can do the renaming.
  VmwareVI::DVS::Ptr const other(new VmwareVI::DVS("dvs-2"));
  other->uuIdIs("uuid-b");
  other->dvsNameIs("dvs-b");
  traces.clear();
  // Rebinding runs the name handler with the name the new switch already has; no further rename is
  // needed.
  machine->inputIs<&DVSSmInputs::dvs>(other);
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"Ethernet1", "dvs-b"}}));
  EXPECT_EQ(traces.recent(), (Strings{"void GuestWatch::DVSSm::handledvsName()( dvs-b )",
                                      "changing switch uuid-b name to dvs-b intf Ethernet1"}));
  traces.clear();
  machine->inputIs<&DVSSmInputs::dvs>(other);  // the same switch: nothing
  EXPECT_TRUE(traces.recent().empty());
}

}  // namespace
