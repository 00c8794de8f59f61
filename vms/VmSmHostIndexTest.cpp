// The host index of the VM machines: it follows each VM's host as the inventory moves, replaces and removes
// VMs, and lists a host's machines in the order of the session's collection.
#include "vms/VmSmHostIndex.h"

#include <gtest/gtest.h>

#include <functional>

#include "session/SessionTestInputs.h"

namespace GuestWatch {
namespace {

using Names = std::vector<std::string>;

struct Inventory {
  Inventory() {
    for (char const* key : {"vm-a", "vm-b", "vm-c"}) vi.vmIs(key)->hostRefIs("host-1");
    vi.vmIs("vm-d")->hostRefIs("host-2");
  }
  Names on(char const* host) const {
    Names names;
    for (auto const& vmSm : sm->vmSmHostIndex().vmSms(host)) names.push_back(vmSm->name().stringValue());
    return names;
  }
  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr sm = inputs.session();
  VmwareVI::VI& vi = *inputs.vi;
};

TEST(VmSmHostIndexTest, FollowsTheHostOfEveryVmInTheCollectionsOrder) {
  struct Case {
    char const* what;
    std::function<void(Inventory&)> change;
    Names host1;
    Names host2;
  };
  Case const cases[] = {
      {"as made", [](Inventory&) {}, {"vm-a", "vm-b", "vm-c"}, {"vm-d"}},
      {"moved", [](Inventory& in) { in.vi.vm("vm-b")->hostRefIs("host-2"); }, {"vm-a", "vm-c"}, {"vm-b", "vm-d"}},
      {"moved and back keeps its place",
       [](Inventory& in) {
         in.vi.vm("vm-a")->hostRefIs("host-2");
         in.vi.vm("vm-a")->hostRefIs("host-1");
       },
       {"vm-a", "vm-b", "vm-c"},
       {"vm-d"}},
      {"no host", [](Inventory& in) { in.vi.vm("vm-d")->hostRefIs(""); }, {"vm-a", "vm-b", "vm-c"}, {}},
      {"removed", [](Inventory& in) { in.vi.vmDel("vm-b"); }, {"vm-a", "vm-c"}, {"vm-d"}},
      // A new object under the name gets a new machine, at the end of the collection.
      {"replaced",
       [](Inventory& in) {
         in.vi.vmDel("vm-a");
         in.vi.vmIs("vm-a")->hostRefIs("host-1");
       },
       {"vm-b", "vm-c", "vm-a"},
       {"vm-d"}},
      {"machine bound to another VM",
       [](Inventory& in) { in.sm->vmSm("vm-c")->inputIs<&VmSmInputs::vm>(in.vi.vm("vm-d")); },
       {"vm-a", "vm-b"},
       {"vm-d", "vm-d"}},
  };
  for (auto const& c : cases) {
    Inventory in;
    c.change(in);
    EXPECT_EQ(in.on("host-1"), c.host1) << c.what;
    EXPECT_EQ(in.on("host-2"), c.host2) << c.what;
  }
}

// A machine out of the collection but still held stays filed until it goes (the fill passes over it);
// the session's teardown empties the index.
TEST(VmSmHostIndexTest, AMachineLeavesWhenItGoes) {
  Inventory in;
  {
    auto const held = in.sm->vmSm("vm-b");
    in.vi.vmDel("vm-b");
    EXPECT_EQ(in.on("host-1"), (Names{"vm-a", "vm-b", "vm-c"}));
  }
  EXPECT_EQ(in.on("host-1"), (Names{"vm-a", "vm-c"}));
  in.sm->vmSmDelAll();
  EXPECT_EQ(in.on("host-1"), Names{});
  EXPECT_EQ(in.on("host-2"), Names{});
}

}  // namespace
}  // namespace GuestWatch
