// A host network-information answer: a NIC newly tied to a map entry gets a new configId, told after its
// neighbour fields.
#include "platform/vmwarevi/NetworkHints.h"

#include <gtest/gtest.h>

#include "platform/orb/Make.h"

namespace VmwareVI {
namespace {

char const kBridge[] = "02:1c:73:00:00:01";

// Records the order in which one NIC's fields are told.
class PnicLog : public Pnic::NotifieeConst {
 public:
  using NotifieeConst::NotifieeConst;
  void onPeerIntf() override { changes.push_back("peerIntf"); }
  void onConfigId() override { changes.push_back("configId"); }
  std::vector<std::string> changes;
};

// The neighbour names the switch by its MAC (a tie) over CDP, or by its name (no tie by this answer).
Data::HostHints answer(char const* deviceId) {
  return {"host-10", {{"vmnic0", {deviceId, "Ethernet2", "leaf1", ""}, {}}}};
}

TEST(NetworkHintsTest, ANewTieGivesTheNicANewConfigIdAfterItsNeighbourFields) {
  struct Case {
    char const* what;
    char const* hostRef;  // the map entry before the answer
    char const* vmnicKey;
    char const* deviceId;
    bool bumped;
  };
  Case const cases[] = {
      {"new tie", "", "", kBridge, true},
      {"tie to another NIC", "host-10", "vmnic1", "02-1C-73-00-00-01", true},
      {"tie to another host", "host-11", "vmnic0", kBridge, true},
      {"same tie again", "host-10", "vmnic0", kBridge, false},
      {"neighbour not the switch's MAC", "host-10", "vmnic0", "leaf1", false},
  };
  for (auto const& c : cases) {
    VI::Ptr vi(new VI("vi"));
    auto const nic = vi->esxHostIs("host-10")->pnicIs("vmnic0");
    nic->configIdIs(1);
    auto const map = vi->intfToEsxMapIs("Ethernet2");
    map->hostRefIs(c.hostRef);
    map->vmnicKeyIs(c.vmnicKey);
    auto const log = Orb::make<PnicLog>(nic);
    applyNetworkHints(*vi, {answer(c.deviceId)}, kBridge);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nic->configId(), c.bumped ? 2u : 1u);
    auto const expected =
        c.bumped ? std::vector<std::string>{"peerIntf", "configId"} : std::vector<std::string>{"peerIntf"};
    EXPECT_EQ(log->changes, expected);
  }
}

}  // namespace
}  // namespace VmwareVI
