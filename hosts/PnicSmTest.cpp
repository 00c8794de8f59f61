// The NIC machine's two match rules, what sets them off, and its end.
#include "hosts/PnicSm.h"

#include <gtest/gtest.h>

#include <functional>

#include "hosts/UplinkTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

// The machine holds the session by a plain pointer, so the world must outlive it: declare w first.
// A caller that drops the result ends the machine at once, and its destructor runs doDestroy().
PnicSm::Ptr machine(UplinkWorld& w, VmwareVI::EsxHost::PtrConst const& host, VmwareVI::Pnic::PtrConst const& nic) {
  return pnicSmFactory({.esxHost = host, .pnic = nic, .guestWatchSm = w.session.ptr()});
}

// What the map entry and the neighbour say about the NIC vmnic0 of host-10 on Ethernet1.
struct Data {
  char const* what;
  char const* mapHostRef;  // nullptr: no map entry
  // Compared as text with the bridge MAC, and by the neighbour match alone.
  char const* peerDevId;
  char const* vmnicKey;
  // Expected of handlePeerIntf(): the map entry names this host and the device id is the bridge's.
  // The entry's NIC key plays no part.
  bool neighbourTies;
  // Expected of handleConfigId(): the map entry names this host and this NIC. The device id plays
  // no part.
  bool mapTies;
};

Data const kData[] = {
    {"no map entry", nullptr, kBridge, "vmnic0", false, false},
    {"map entry of another host", "host-11", kBridge, "vmnic0", false, false},
    {"this host, bridge MAC, this NIC", "host-10", kBridge, "vmnic0", true, true},
    {"this host, bridge MAC, another NIC", "host-10", kBridge, "vmnic1", true, false},
    {"this host, MAC in another text form", "host-10", "02-1C-73-00-00-01", "vmnic0", false, true},
    {"this host, another device, another NIC", "host-10", "leaf1", "vmnic1", false, false},
};

// A notification reaching the machine, and which rules it runs.
struct Trigger {
  char const* what;
  bool neighbour;
  bool map;
  // Gets the machine as well as the world, since a rebinding acts on the machine's input and not
  // on the inventory.
  std::function<void(UplinkWorld&, PnicSm&)> fire;
};

std::vector<Trigger> triggers() {
  return {
      {"peerIntf", true, false,
       [](UplinkWorld& w, PnicSm&) {
         // The NIC already names Ethernet1, so the name is cleared and set again to make a change.
         // The empty step ties nothing: no map entry is kept under an empty name.
         auto const nic = w.vi->esxHost("host-10")->pnic("vmnic0");
         nic->peerIntfIs("");
         nic->peerIntfIs("Ethernet1");
       }},
      {"peerDevId", true, false,
       [](UplinkWorld& w, PnicSm&) {
         auto const nic = w.vi->esxHost("host-10")->pnic("vmnic0");
         // Kept by value, because the next line empties the NIC's own. The empty id in between
         // fails the comparison with the bridge MAC.
         Orb::String8 const id = nic->peerDevId();
         nic->peerDevIdIs("");
         nic->peerDevIdIs(id);
       }},
      {"configId", false, true,
       [](UplinkWorld& w, PnicSm&) { w.vi->esxHost("host-10")->pnic("vmnic0")->configIdIs(2); }},
      {"hostName", false, true,
       [](UplinkWorld& w, PnicSm&) { w.vi->esxHost("host-10")->hostNameIs("esx-01-new.lab"); }},
      {"serviceTag", false, true, [](UplinkWorld& w, PnicSm&) { w.vi->esxHost("host-10")->serviceTagIs("TAG2"); }},
      {"NIC rebound", true, true,
       [](UplinkWorld& w, PnicSm& sm) {
         // Another object with the same key and neighbour data: both rules compare names, not
         // objects, so the copy matches wherever the first NIC would.
         auto const copy = Orb::Ptr(new VmwareVI::Pnic("vmnic0"));
         auto const nic = w.vi->esxHost("host-10")->pnic("vmnic0");
         copy->peerIntfIs(nic->peerIntf());
         copy->peerDevIdIs(nic->peerDevId());
         copy->switchIdIs(nic->switchId());
         sm.inputIs<&PnicSmInputs::pnic>(copy);
       }},
      {"host rebound", false, true,
       [](UplinkWorld&, PnicSm& sm) {
         // The same key again, so the map entry's host reference still matches. The copy has no
         // NICs, which does not matter: the machine takes its NIC from its own input.
         auto const copy = Orb::Ptr(new VmwareVI::EsxHost("host-10"));
         copy->hostNameIs("esx-01.lab");
         sm.inputIs<&PnicSmInputs::esxHost>(copy);
       }},
  };
}

// The data are in place before the machine exists: it ties nothing until a notification comes.
TEST(PnicSmTest, EachNotificationRunsItsRuleOnTheDataInPlace) {
  for (auto const& d : kData) {
    for (auto const& t : triggers()) {
      // A fresh world for each pair of data and trigger, so that no tie or reset counter leaks
      // into the next pair.
      UplinkWorld w;
      auto const host = w.host("host-10");
      auto const nic = w.uplink("host-10", "vmnic0", "Ethernet1", d.peerDevId);
      VmwareVI::IntfToEsxMap::Ptr map;
      if (d.mapHostRef) {
        map = w.map("Ethernet1", d.mapHostRef, d.vmnicKey);
        // Counts other than zero, so that a reset shows.
        map->nwInfoReqCntIs(3);
        map->nwInfoRspCntIs(2);
      }
      auto const entry = w.entry("Ethernet1");
      auto const sm = machine(w, host, nic);
      SCOPED_TRACE(std::string(d.what) + " / " + t.what);
      // The same object, not just equal contents: creating the machine must not even restart the
      // entry.
      ASSERT_EQ(w.status->intfStatus("Ethernet1"), entry);
      t.fire(w, *sm);
      // Only the neighbour match resets the counts. With the MAC in another text form, a rebound
      // NIC gives neighbour false but tied true: the entry gets host-10 and the counts stay 3 and
      // 2. With the bridge MAC and this NIC, the same trigger leaves both at 0.
      bool const neighbour = t.neighbour && d.neighbourTies;
      bool const tied = neighbour || (t.map && d.mapTies);
      EXPECT_EQ(w.status->intfStatus("Ethernet1")->hostRef(), Orb::String8(tied ? "host-10" : ""));
      if (map) {
        EXPECT_EQ(map->nwInfoReqCnt(), neighbour ? 0 : 3);
        EXPECT_EQ(map->nwInfoRspCnt(), neighbour ? 0 : 2);
      }
    }
  }
}

// Records the order in which the map entry's counters change.
class CounterLog : public VmwareVI::IntfToEsxMap::NotifieeConst {
 public:
  using NotifieeConst::NotifieeConst;
  void onNwInfoRspCnt() override { changes.push_back("rsp"); }
  void onNwInfoReqCnt() override { changes.push_back("req"); }
  std::vector<std::string> changes;
};

TEST(PnicSmTest, TheNeighbourMatchResetsTheResponseCountFirst) {
  UplinkWorld w;
  auto const host = w.host("host-10");
  auto const nic = w.uplink("host-10", "vmnic0", "", kBridge);
  auto const map = w.map("Ethernet1", "host-10", "vmnic0");
  // Set before the log is attached, so that it records the two resets and nothing else.
  map->nwInfoReqCntIs(3);
  map->nwInfoRspCntIs(2);
  w.entry("Ethernet1");
  auto const log = Orb::make<CounterLog>(map);
  auto const sm = machine(w, host, nic);
  nic->peerIntfIs("Ethernet1");
  EXPECT_EQ(log->changes, (std::vector<std::string>{"rsp", "req"}));
}

TEST(PnicSmTest, NoPeerInterfaceNoMatch) {
  UplinkWorld w;
  auto const host = w.host("host-10");
  auto const nic = w.uplink("host-10", "vmnic0", "");
  // A map entry and a status entry under the empty name would let the bridge's id match. What
  // prevents the tie is the check for an empty peer interface in handlePeerDevId().
  w.map("", "host-10", "vmnic0");
  w.entry("");
  auto const sm = machine(w, host, nic);
  SessionTest::Traces traces;
  nic->peerDevIdIs("leaf1");
  nic->peerDevIdIs(kBridge);
  // Two traces of the device id handler and none of handlePeerIntf() show that the neighbour match
  // was not even entered.
  EXPECT_EQ(traces.messages(), (std::vector<std::string>{"void GuestWatch::PnicSm::handlePeerDevId()",
                                                         "void GuestWatch::PnicSm::handlePeerDevId()"}));
  EXPECT_EQ(w.status->intfStatus("")->hostRef(), Orb::String8(""));
}

TEST(PnicSmTest, TheHostsNameIsRecordedAsTheOldName) {
  UplinkWorld w;
  auto const host = w.host("host-10");
  auto const sm = machine(w, host, w.uplink("host-10", "vmnic0", "Ethernet1"));
  // There is no map entry, so the map match gives up early; the name must be recorded all the
  // same.
  host->hostNameIs("esx-01-new.lab");
  EXPECT_EQ(sm->oldHostName(), Orb::String8("esx-01-new.lab"));
}

// Ending, the machine leaves an interface tied to its uplink empty (keeping its port-channel) rather than
// filled again from the NIC that goes; an interface tied to another host, or to another NIC of the host (the
// host cabled to another switch with the same port names), stays as it is.
TEST(PnicSmTest, ItsEndEmptiesTheInterfaceTiedToItsUplink) {
  struct Case {
    char const* hostRef;
    char const* pnicKey;
    bool mine;
  } const cases[] = {{"host-10", "vmnic0", true}, {"host-11", "vmnic0", false}, {"host-10", "vmnic2", false}};
  for (auto const& c : cases) {
    UplinkWorld w;
    auto const host = w.host("host-10");
    auto const nic = w.uplink("host-10", "vmnic0", "Ethernet5");
    // The map still names the uplink that goes, so an entry filled again from it would show
    // host-10 below.
    w.map("Ethernet5", "host-10", "vmnic0");
    auto const member = w.entry("Ethernet5", "Port-Channel10");
    // The tie is written by hand, so the outcome depends on doDestroy() alone and not on an
    // earlier match.
    member->hostRefIs(c.hostRef);
    member->pnicKeyIs(c.pnicKey);
    member->hostNameIs("esx");
    w.vmEntry("Ethernet5", "pg-db", "00:50:56:00:00:01", {});
    w.vmEntry("Port-Channel10", "pg-db", "00:50:56:00:00:02", {"Ethernet5"});
    // The result is not kept, so the destructor runs before the next statement.
    machine(w, host, nic);  // ends at once
    bool const mine = c.mine;
    auto const after = w.status->intfStatus("Ethernet5");
    SCOPED_TRACE(std::string(c.hostRef) + "/" + c.pnicKey);
    // A cleared interface gets a new entry object; one that is not this NIC's keeps the object it
    // had.
    EXPECT_EQ(after == member, !mine);
    EXPECT_EQ(after->lagName(), Orb::String8("Port-Channel10"));
    EXPECT_EQ(after->hostRef(), Orb::String8(mine ? "" : c.hostRef));
    EXPECT_EQ(after->hostName(), Orb::String8(mine ? "" : "esx"));
    EXPECT_EQ(after->portGroupSegments(), mine ? 0u : 1u);
    // Ethernet5 was the only member behind the port-channel's VM entry, so that segment goes with
    // the interface's own.
    EXPECT_EQ(w.status->intfStatus("Port-Channel10")->portGroupSegments(), mine ? 0u : 1u);
  }
}

}  // namespace
}  // namespace GuestWatch::HostsTest
