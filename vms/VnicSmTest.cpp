// The VM and vNIC machines: which change runs which handler, children per vNIC, rebinding and teardown.
#include <gtest/gtest.h>

#include <functional>

#include "vms/VmEntryTestWorld.h"

namespace {

using namespace GuestWatch;
using Texts = std::vector<std::string>;

// Gives each of two hosts one interface, so that a move from host-1 to host-2 has somewhere to
// place the entry. The traces are cleared last: building the world runs handlers too, and a test
// must see only those it causes itself.
struct Watched : VmEntryTest::World {
  Watched() {
    intf("Ethernet1");
    host("host-2", "esx02");
    intf("Ethernet2", "host-2");
    traces.clear();
  }
  // The handlers entered since the last call, as "VnicSm::handleVmName".
  Texts handlers() {
    Texts seen;
    for (auto const& m : traces.recent()) {
      auto const at = m.find("::handle");
      // The prefix up to "V" lets VmSm and VnicSm through and drops machines such as DVSSm.
      if (m.rfind("void GuestWatch::V", 0) != 0 || at == std::string::npos) continue;
      // Searches backwards from "::handle" for the "::" before the class, so "void
      // GuestWatch::VnicSm::handleVmName() : x" is cut at 17 and ends before "(", giving
      // "VnicSm::handleVmName".
      auto const cls = m.rfind("::", at - 1) + 2;
      seen.push_back(m.substr(cls, m.find('(') - cls));
    }
    traces.clear();
    return seen;
  }
  SessionTest::Traces traces;
};

struct VnicSmTest : ::testing::Test, Watched {};

TEST(VnicSmReactors, EachWatchedChangeRunsItsHandler) {
  struct Case {
    char const* change;
    std::function<void(Watched&)> apply;
    Texts handlers;
    std::size_t placed;  // addition messages
  };
  // The names are those the trace texts print: VnicSm::handleInVmotion shows as handleVmotion, and
  // handleHostRef shows as the handleConfigId it forwards to. The world starts without a VM entry,
  // so a handler that places gives one ADD; a vMotion start adds no VM entry, hence 0. The rows
  // without handlers change attributes that neither machine's Orb::Watch lists.
  Case const cases[] = {
      {"vmName", [](Watched& w) { w.vm->vmNameIs("web02"); }, {"VnicSm::handleVmName"}, 1},
      {"hostRef", [](Watched& w) { w.vm->hostRefIs("host-2"); }, {"VnicSm::handleConfigId"}, 1},
      {"ftStatus", [](Watched& w) { w.vm->ftStatusIs(VmwareVI::FTStatus::primary); }, {"VnicSm::handleFTStatus"}, 1},
      {"powerState", [](Watched& w) { w.vm->powerStateIs(false); }, {"VnicSm::handlePowerState"}, 1},
      {"configId", [](Watched& w) { w.nic->configIdIs(7); }, {"VnicSm::handleConfigId"}, 1},
      {"inVmotion", [](Watched& w) { w.vm->inVmotionIs(true); }, {"VmSm::handleInVmotion", "VnicSm::handleVmotion"}, 0},
      {"macAddress", [](Watched& w) { w.nic->macAddressIs("00:50:56:00:00:0b"); }, {"VnicSm::handleMacAddr"}, 0},
      {"portGroup", [](Watched& w) { w.nic->portGroupIs("dvportgroup-2"); }, {}, 0},
      {"switchId", [](Watched& w) { w.nic->switchIdIs("dvs-2"); }, {}, 0},
      {"label", [](Watched& w) { w.nic->labelIs("nic"); }, {}, 0},
      {"vmotionDst", [](Watched& w) { w.vm->vmotionDstIs("host-2"); }, {}, 0},
      {"vmotionFailed", [](Watched& w) { w.vm->vmotionFailedIs(true); }, {}, 0},
      {"hostName", [](Watched& w) { w.vm->hostNameIs("esx"); }, {}, 0},
  };
  for (auto const& c : cases) {
    // A fresh world per case: an entry left by one change could alter the message count of the
    // next.
    Watched w;
    c.apply(w);
    EXPECT_EQ(w.handlers(), c.handlers) << c.change;
    EXPECT_EQ(w.messages().size(), c.placed) << c.change;
  }
}

TEST_F(VnicSmTest, RebindingReplaysInItsOrderAndTheSameEntityNothing) {
  auto const vnicSm = this->vnicSm();
  auto const otherVm = vi.vmIs("vm-2");
  otherVm->hostRefIs("host-1");
  auto const otherNic = otherVm->vnicIs("4000");
  handlers();
  // The replay follows the order of the attributes in Orb::Watch: host, name, power state,
  // vMotion, FT status.
  vnicSm->inputIs<&VnicSmInputs::vm>(otherVm);
  EXPECT_EQ(handlers(), (Texts{"VnicSm::handleConfigId", "VnicSm::handleVmName", "VnicSm::handlePowerState",
                               "VnicSm::handleVmotion", "VnicSm::handleFTStatus"}));
  // Binding the same VM again runs nothing, which shows in the next check: it lists the two vNIC
  // handlers alone.
  vnicSm->inputIs<&VnicSmInputs::vm>(otherVm);
  vnicSm->inputIs<&VnicSmInputs::vnic>(otherNic);
  EXPECT_EQ(handlers(), (Texts{"VnicSm::handleMacAddr", "VnicSm::handleConfigId"}));
  vnicSm->inputIs<&VnicSmInputs::vnic>(otherNic);
  // The inventory input has no Orb::Watch, so even a different object there runs no handler.
  vnicSm->inputIs<&VnicSmInputs::vi>(Orb::Ptr<VmwareVI::VI const>(new VmwareVI::VI("other")));
  EXPECT_EQ(handlers(), Texts{});
  vnicSm->inputIs<&VnicSmInputs::vi>(inputs.vi);

  auto const vmSm = sm->vmSm("vm-1");
  // The child already holds otherNic, so the vNIC pass keeps it and no VnicSm handler shows up.
  // The host handler of VmSm leaves no trace, hence only two names.
  vmSm->inputIs<&VmSmInputs::vm>(otherVm);
  EXPECT_EQ(handlers(), (Texts{"VmSm::handleInVmotion", "VmSm::handleVnic"}));
  vmSm->inputIs<&VmSmInputs::vm>(otherVm);
  EXPECT_EQ(handlers(), Texts{});
}

TEST_F(VnicSmTest, EveryVnicGetsOneChildUnderItsNameAndNoEntryYet) {
  auto const vmSm = sm->vmSm("vm-1");
  auto const first = vmSm->vnicSm("4000");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->initialized());
  EXPECT_EQ(first->inputs().vnic.value, nic);
  EXPECT_EQ(first->inputs().vi.value, inputs.vi);
  // Entering a vNIC makes its machine but places nothing; an entry needs a later change or a
  // direct doUpdateVmEntry.
  EXPECT_EQ(entry("Ethernet1", "dvportgroup-1"), nullptr);
  traces.clear();
  vmSm->handleVnic("4000");
  EXPECT_EQ(vmSm->vnicSm("4000"), first);
  EXPECT_EQ(traces.recent(),
            (Texts{"void GuestWatch::VmSm::handleVnic( 4000 )", "New NIC added  4000 for VM web01", "vnic key 4000"}));
  vmSm->handleVnic();
  EXPECT_EQ(vmSm->vnicSms(), 1u);

  vnic("4001", "00:50:56:00:00:0b");
  std::size_t walked = 0;
  for (auto it = vmSm->vnicSmIteratorConst(); it; ++it) walked += it->initialized() ? 1 : 0;
  EXPECT_EQ(walked, 2u);
}

// The inventory may replace a vNIC under its name: the child of the old object goes with its entries.
TEST_F(VnicSmTest, AReplacedVnicReplacesItsMachine) {
  vnicSm()->doUpdateVmEntry();
  messages();
  auto const vmSm = sm->vmSm("vm-1");
  vmSm->hasNotificationActiveIs(false);  // the replacement goes unheard
  vm->vnicDel("4000");
  auto const fresh = vnic("4000", VmEntryTest::kMac);
  vmSm->hasNotificationActiveIs(true);
  vmSm->handleVnic("4000");
  EXPECT_EQ(vnicSm()->inputs().vnic.value, fresh);
  // The old machine's destructor gives the DEL. No ADD follows, because the new machine has not
  // been asked to place anything yet.
  EXPECT_EQ(messages(), (Texts{"DEL web Ethernet1"}));
}

TEST_F(VnicSmTest, AVnicOrVmLeavingTakesItsEntriesAndItsHandlersFallSilent) {
  vnic("4001", "00:50:56:00:00:0b");
  vnicSm("4000")->doUpdateVmEntry();
  vnicSm("4001")->doUpdateVmEntry();
  messages();
  // The VM's notification reaches VmSm::handleVnic(name), which no longer finds the vNIC and drops
  // the child; the child's destructor removes the entry.
  vm->vnicDel("4001");
  EXPECT_EQ(messages(), (Texts{"DEL web Ethernet1"}));
  EXPECT_EQ(sm->vmSm("vm-1")->vnicSm("4001"), nullptr);
  sm->vmSm("vm-1")->handleVnic("4001");
  EXPECT_EQ(sm->vmSm("vm-1")->vnicSms(), 1u);

  vi.vmDel("vm-1");
  EXPECT_EQ(messages(), (Texts{"DEL web Ethernet1"}));
  // Once its last VM entry is gone, the interface keeps no empty segment.
  EXPECT_EQ(segments("Ethernet1"), Texts{});
  handlers();
  // The world still holds both objects, so they can change after the inventory dropped the VM; a
  // reactor left connected would show up here.
  vm->vmNameIs("after");
  nic->configIdIs(9);
  EXPECT_EQ(handlers(), Texts{});
  EXPECT_EQ(messages(), Texts{});
}

}  // namespace
