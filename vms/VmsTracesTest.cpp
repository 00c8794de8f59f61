// The VM, vNIC, switch and port-group machines' trace texts, word for word, each once: the scenario that
// traces them. The tests of the behaviour look at the entries, the messages and the machines.
#include <gtest/gtest.h>

#include "vms/VmEntryTestWorld.h"

namespace GuestWatch::VmEntryTest {
namespace {

TEST(VmsTracesTest, EachScenarioTracesItsTextsWordForWord) {
  SessionTest::expectTraced({
      {"a vNIC heard again",
       [] {
         World w;
         w.sm->vmSm("vm-1")->handleVnic("4000");
       },
       {"void GuestWatch::VmSm::handleVnic( 4000 )", "New NIC added  4000 for VM web01", "vnic key 4000"}},
      {"a VM on a host the inventory does not hold",
       [] {
         World w;
         w.intf("Ethernet1");
         w.vnicSm()->doUpdateVmEntry();
         w.vm->hostRefIs("host-9");
       },
       {"host not set return"}},
      {"a distributed switch renamed",
       [] {
         World w;
         w.status.intfStatusIs("Ethernet1")->switchIdIs("uuid-dvs-1");
         auto const dvs = w.vi.dvsIs("dvs-1");
         dvs->uuIdIs("uuid-dvs-1");
         dvs->dvsNameIs("dvs-prod");
       },
       {"void GuestWatch::DVSSm::handledvsName()( dvs-prod )",
        "changing switch uuid-dvs-1 name to dvs-prod intf Ethernet1"}},
      {"a port group heard again, and one the inventory does not hold",
       [] {
         World w;
         w.sm->portGroupCollectionSm()->handlePortGroup("dvportgroup-1");
         w.sm->portGroupCollectionSm()->handlePortGroup("dvportgroup-9");
       },
       {"New pgsm dvportgroup-1", "Del pgsm dvportgroup-9"}},
  });
}

}  // namespace
}  // namespace GuestWatch::VmEntryTest
