// The hosts machines' trace texts, word for word, each once: the scenario that traces them. The tests of the
// behaviour look at the map and status entries, the queries and the machines.
#include <gtest/gtest.h>

#include "hosts/CleanupIntfStatus.h"
#include "hosts/EsxSm.h"
#include "hosts/UpdateIntfStatus.h"
#include "hosts/UplinkTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

// Each row holds a label, a scenario and the texts it must trace, spacing included. A scenario
// builds its own world and drops it on return, so no entry or machine carries over into the next
// row.
TEST(HostsTracesTest, EachScenarioTracesItsTextsWordForWord) {
  SessionTest::expectTraced({
      {"the machine made",
       [] { World().build(); },
       {"void GuestWatch::HostNwInfoSm::handleInitialized()", "HostNwInfoSm::handleCdpLagNames()",
        "Done initializing"}},
      {"a stale member entry swept at the start",
       [] {
         // Both entries are in place before build(), like left-overs of an earlier run. No
         // port-channel is enabled, so the member sweep drops Ethernet9; Port-Channel5 names no
         // port-channel itself, so that sweep passes over it.
         World w;
         w.entry("Port-Channel5");
         w.entry("Ethernet9", "Port-Channel5");
         w.build();
       },
       {"Delete stale lag member Ethernet9 from Port-Channel5"}},
      {"an interface's status replaced",
       [] {
         World w;
         w.build();
         w.cdpIntf("Ethernet1");
         w.eth("Ethernet1");
         // With notifications off the machine misses the removal and keeps its watcher on the old
         // status. Left on, the removal alone would take the watcher, and the rule would find
         // nothing to replace.
         w.sm->hasNotificationActiveIs(false);
         w.phy->intfStatusDel(Lan::IntfId("Ethernet1"));
         w.eth("Ethernet1");
         w.sm->hasNotificationActiveIs(true);
         w.sm->handleEthIntfStatus(Lan::IntfId("Ethernet1"));
       },
       {"Deleted existing SM for Interface::EthIntfStatus(Ethernet1)"}},
      {"a member leaving its port-channel",
       [] {
         World w;
         w.cdpIntf("Ethernet1");
         auto const intf = w.eth("Ethernet1", true, true);
         w.build();
         // Added after build(): Port-Channel1 is not enabled, so the starting sweep would delete
         // this entry before the forwarding model changes.
         w.entry("Ethernet1", "Port-Channel1");
         intf->forwardingModelIs(Interface::IntfForwardingModel::bridged);
       },
       {"Delete Ethernet1 intfStatus in lag  Port-Channel1"}},
      {"an interface joining a port-channel",
       [] {
         World w;
         w.connectedIs(true);
         w.cdpLag("Port-Channel1");
         auto const pc = w.portChannel("Port-Channel1", {});
         w.build();
         // The port-channel starts without members, so this join reaches a machine already
         // running.
         pc->memberIs(Lan::IntfId("Ethernet1"));
       },
       {"Create lag member intfStatus Ethernet1"}},
      {"a member leaving its port-channel's VM entries",
       [] {
         World w;
         w.vmEntry("Port-Channel1", "web", "00:50:56:00:00:02", {"Ethernet5"});
         w.vmEntry("Port-Channel1", "db", "00:50:56:00:00:03", {"Ethernet5"});
         // A segment without a port group goes too; its key sorts between db and web.
         w.status->intfStatus("Port-Channel1")->portGroupSegmentIs("vmotion", PortGroup::PtrConst());
         cleanupIntfStatus(w.status, w.entry("Ethernet5", "Port-Channel1"));
       },
       // Segments in key order.
       {"cleanupIntfStatus (Ethernet5 )", "Delete stale entry: Vm vm mac 00:50:56:00:00:03",
        "Remove portgroup entry db", "Remove portgroup entry vmotion",
        "Delete stale entry: Vm vm mac 00:50:56:00:00:02"}},
      {"a link that stays down until it is cleaned up",
       [] {
         World w;
         w.cdpIntf("Ethernet1");
         auto const link = w.eth("Ethernet1");
         w.build();
         w.connectedIs(true);
         Orb::activityManager()->runUntilIdle();
         link->linkStatusIs(Interface::LinkStatus::down);
         for (int run = 0; run < 5; ++run) Orb::activityManager()->advanceBy(HostNwInfoSm::kQueryPeriod);
       },
       {"cleanupAfter is  3", " cleanup Intf Ethernet1GuestWatch::IntfStatus(Ethernet1)"}},
      {"a NIC added to a host",
       [] {
         UplinkWorld w;
         auto const host = w.host("host-10");
         auto const sm = esxSmFactory({.esxHost = VmwareVI::EsxHost::PtrConst(host), .guestWatchSm = w.session.ptr()});
         // The host machine settles before the NIC is added, so vmnic1 comes to it as a change; sm
         // keeps the machine alive until then.
         Orb::activityManager()->runUntilIdle();
         w.uplink("host-10", "vmnic1", "Ethernet2");
       },
       {"void GuestWatch::EsxSm::handlePnic(Orb::String8)( vmnic1 )", "New NIC added  vmnic1 for Host esx-01.lab",
        "pnic key vmnic1"}},
      {"an uplink tied to its interface, then again",
       [] {
         UplinkWorld w;
         auto const host = w.host("host-10");
         auto const nic = w.uplink("host-10", "vmnic0", "Ethernet5");
         w.entry("Ethernet5");
         updateIntfStatus(*w.session, host, nic);
         // The interface is already tied to this uplink, so this call is expected to trace just
         // its signature and its Done line, without the clean-up.
         updateIntfStatus(*w.session, host, nic);
       },
       {"void GuestWatch::updateIntfStatus(GuestWatch::GuestWatchSessSm::Ptr, VmwareVI::EsxHost::PtrConst, "
        "VmwareVI::Pnic::PtrConst)",
        "cleanup oldvmtable   Ethernet5", std::string(" ") + kVSwitch0 + "  host-10 ", "Done Ethernet5 vSwitch0",
        "void GuestWatch::updateIntfStatus(GuestWatch::GuestWatchSessSm::Ptr, VmwareVI::EsxHost::PtrConst, "
        "VmwareVI::Pnic::PtrConst)",
        "Done Ethernet5 vSwitch0"}},
      {"a host's end",
       [] {
         UplinkWorld w;
         auto const host = w.host("host-10");
         w.uplink("host-10", "vmnic0", "Ethernet1");
         auto sm = esxSmFactory({.esxHost = VmwareVI::EsxHost::PtrConst(host), .guestWatchSm = w.session.ptr()});
         Orb::activityManager()->runUntilIdle();
         // Letting go of the host machine ends its NIC machine too, whose destructor calls
         // doDestroy(). That text is traced before any check, so no status entry for Ethernet1 is
         // needed.
         sm = nullptr;
       },
       {"void GuestWatch::PnicSm::doDestroy()"}},
  });
}

}  // namespace
}  // namespace GuestWatch::HostsTest
