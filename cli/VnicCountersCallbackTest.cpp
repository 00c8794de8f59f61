// The vNIC counters commands on a status and inventory built here: what they write, what they ask of
// vCenter, and the tables of the answers routed back to them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "cli/VnicCounterCommand.h"
#include "cli/VnicCounterTable.h"
#include "cli/VnicCountersTestInventory.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "session/SessionTestInputs.h"

namespace GuestWatch {
namespace {

using Agent::CliTest::SocketPair;
using VmwareVI::RefreshDvPortRequest;

// Keeps the counters requests it is given; runs none.
class Recorder : public VmwareVI::SoapRequestHandler {
 public:
  Recorder() : SoapRequestHandler("recorder") {}
  // Requests of other types are dropped without a trace, and nothing is sent anywhere, so an
  // answer reaches a callback just when a test enters one itself.
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    if (auto const* r = dynamic_cast<RefreshDvPortRequest const*>(request.ptr())) requests.emplace_back(r);
    return {};
  }
  std::vector<Orb::Ptr<RefreshDvPortRequest const>> requests;
};

using CountersTest::kMac1;
using CountersTest::kMac2;

// A test builds `session` itself, after any change it makes to `inputs`; by then the constructor
// has routed SOAP requests to the recorder and filled the inventory.
struct VnicCountersTest : ::testing::Test {
  VnicCountersTest() {
    inputs.soapThread = VmwareVI::soapThreadFactory(recorder);
    CountersTest::inventoryIs(*inputs.vi, *inputs.status);
  }
  ~VnicCountersTest() override {
    // The labels are kept outside the fixture, so leftovers would count in the next test's
    // `vnicCounterLabels()`.
    for (auto const s : {7U, 8U}) vnicCounterLabelsDel(s);
  }

  struct Asked {
    std::string written;
    bool closed;
  };
  // The socket pair lives just for this call, so the request's socket number serves afterwards as
  // a key for the labels, not as an open connection. The braces evaluate left to right: the output
  // is read first, then the state of the callback's end is checked.
  Asked ask(Agent::AgentCommandCallback& callback, std::string const& command) {
    SocketPair pair;
    callback.handleCommand(pair.local, command);
    return {pair.peerRead(), !Agent::socketOpen(pair.local)};
  }

  // The one request the command queued, for these ports of the switch and for `target`; null when it
  // queued none, as an empty `ports` expects.
  Orb::Ptr<RefreshDvPortRequest const> queued(std::string const& command, std::vector<Orb::U32> const& ports,
                                              char const* target) {
    // Takes the requests and leaves the recorder empty, so that the expected count of one holds
    // for the next command too.
    auto const requests = std::exchange(recorder->requests, {});
    if (ports.empty()) {
      EXPECT_TRUE(requests.empty()) << command;
      return {};
    }
    EXPECT_EQ(requests.size(), 1U) << command;
    // EXPECT_EQ lets the test run on after a mismatch, and `front()` on an empty vector is
    // undefined.
    if (requests.empty()) return {};
    auto const& r = requests.front();
    EXPECT_EQ(r->dvPortQueue(), ports) << command;
    EXPECT_EQ(r->dvsMoId(), Orb::String8("dvs-1")) << command;
    EXPECT_EQ(r->targetCallback(), Orb::String8(target)) << command;
    return r;
  }

  Orb::Ptr<Recorder> recorder{new Recorder};
  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr session;
};

TEST_F(VnicCountersTest, AnInterfaceAsksForThePortsOfTheVnicsBehindIt) {
  session = inputs.session();
  struct Case {
    char const* command;
    char const* written;
    std::vector<Orb::U32> ports;  // none: nothing asked, the socket closed
  } const cases[] = {
      {"show guestwatch interface Ethernet1 None vnic counters",
       "Physical Intf: Ethernet1\nHost: esx-01/dvs-lab/uplink1\n",
       {12, 13}},
      {"show guestwatch interface Ethernet2 Port-Channel5 vnic counters",
       "Port-Channel5\nPhysical Intf: Ethernet2\nHost: esx-01/dvs-lab/uplink1\n",
       {12, 13}},
      {"show guestwatch interface Ethernet1 vnic counters",
       "Ethernet1\nPhysical Intf: Ethernet1\nHost: esx-01/dvs-lab/uplink1\n",
       {12, 13}},
      // The port-channel word as the client gave it, printable.
      {"show guestwatch interface Ethernet2 \x1b]0;x\x07\xc3 vnic counters",
       "\\x1b]0;x\\x07\\xc3\nPhysical Intf: Ethernet2\nHost: esx-01/dvs-lab/uplink1\n",
       {12, 13}},
      {"show guestwatch interface Ethernet9 None vnic counters", "", {}},
      {"show guestwatch interface  Ethernet1 None vnic counters", "", {}},
      {"show guestwatch interface Ethernet1 None", kInterfaceCountersUsage, {}},
      {"show guestwatch interface Ethernet1 vnic summary", "TBD", {}},
      // The endings are matched case-sensitively.
      {"show guestwatch interface Ethernet1 None vnic Counters", kInterfaceCountersUsage, {}},
      {"show guestwatch interface Ethernet1 vnic Summary", kInterfaceCountersUsage, {}},
  };
  for (auto const& c : cases) {
    auto const asked = ask(*session->showGuestWatchInterfaceCallback(), c.command);
    EXPECT_EQ(asked.written, c.written) << c.command;
    auto const r = queued(c.command, c.ports, "ShowGuestWatchInterfaceCallback");
    if (!r) {
      EXPECT_EQ(asked.closed, std::string(c.written) != "TBD") << c.command;
      continue;
    }
    EXPECT_EQ(r->intf(), Orb::String8(interfaceCounterPieces(c.command).intf));
    EXPECT_EQ(vnicCounterLabels(), 2U);
    vnicCounterLabelsDel(r->socket());
  }
}

TEST_F(VnicCountersTest, AnInterfaceWithoutItsSwitchAsksNothingAndLeavesNoLabels) {
  // The inventory's one distributed switch has the id uuid-1, so uuid-9 matches none. The change
  // is made before the session is built.
  inputs.status->intfStatus("Ethernet1")->switchIdIs("uuid-9");
  session = inputs.session();
  auto const asked =
      ask(*session->showGuestWatchInterfaceCallback(), "show guestwatch interface Ethernet1 None vnic counters");
  EXPECT_EQ(asked.written, "");
  EXPECT_TRUE(asked.closed);
  EXPECT_TRUE(recorder->requests.empty());
  EXPECT_EQ(vnicCounterLabels(), 0U);
}

TEST_F(VnicCountersTest, AVmAsksForTheFirstVnicWithTheLabel) {
  session = inputs.session();
  std::string const heading =
      "Switch : leaf1(192.168.1.10)\nPhysical Intf: Ethernet1\nHost: esx-01/dvs-lab/uplink1\n" + vmCounterHeading();
  struct Case {
    char const* command;
    std::string written;
    std::vector<Orb::U32> ports;
  } const cases[] = {
      {R"(show guestwatch vm "vm-1" Ethernet1 True Network adapter 2 vnic counters)", heading, {13}},
      {R"(show guestwatch vm "vm-1" Ethernet1 true Network adapter 1 vnic counters)", "", {12}},
      {R"(show guestwatch vm "vm-1" Port-Channel5 True Network adapter 1 vnic counters)",
       "Switch : \nPhysical Intf: Port-Channel5\nHost: esx-01/dvs-lab/uplink1\n" + vmCounterHeading(),
       {12}},
      {R"(show guestwatch vm "vm-1" Ethernet1 True network adapter 1 vnic counters)", heading, {}},
      {R"(show guestwatch vm "vm-1" Ethernet1 False no port vnic counters)", "", {}},
      {R"(show guestwatch vm "vm-9" Ethernet1 True Network adapter 1 vnic counters)", "", {}},
      {R"(show guestwatch vm "vm-1" Ethernet1 True vnic counters)", kVmCountersUsage, {}},
      {R"(show guestwatch vm "vm-1" Ethernet1 True Network adapter 1)", kVmCountersUsage, {}},
      // The ending and the port-channel word are matched case-sensitively.
      {R"(show guestwatch vm "vm-1" Ethernet1 True Network adapter 1 vnic Counters)", kVmCountersUsage, {}},
      {R"(show guestwatch vm "vm-1" port-channel5 True Network adapter 1 vnic counters)", "", {}},
  };
  for (auto const& c : cases) {
    auto const asked = ask(*session->showGuestWatchVmCallback(), c.command);
    EXPECT_EQ(asked.written, c.written) << c.command;
    auto const r = queued(c.command, c.ports, "ShowGuestWatchVmCallback");
    if (!r) {
      EXPECT_TRUE(asked.closed) << c.command;
      EXPECT_EQ(vnicCounterLabels(), 0U) << c.command;
      continue;
    }
    EXPECT_EQ(r->vm(), Orb::String8("vm-1"));
    vnicCounterLabelsDel(r->socket());
  }
}

// The answer vCenter would give to a recorded request, entered as the library enters it.
void answerIs(VmwareVI::VI& vi, Orb::U32 id, RefreshDvPortRequest const& r, Orb::U64 packetsIn) {
  VmwareVI::FetchDvPortResponse::Ptr const answer(new VmwareVI::FetchDvPortResponse("FetchDvPortResponse"));
  // Socket and target name lead the answer back to the right client and callback, so they must be
  // the request's own.
  answer->socketIs(r.socket());
  answer->targetCallbackIs(r.targetCallback());
  answer->intfIs(r.intf());
  answer->vmIs(r.vm());
  // Port 12 comes back as "0012", the spelling of the inventory's port key, and port 13 as "13".
  for (auto const port : r.dvPortQueue())
    answer->dvPortStatIs(port == 12 ? "0012" : "13", {{}, {packetsIn, 0, 0}, 0, 1});
  vi.responsesWithCallbackIs(id, answer);
}

// Both requests name the same interface and ports and differ in their sockets. Neither is answered
// until both are queued, so labels keyed by interface alone would be mixed up, or gone when the
// second answer arrives.
TEST_F(VnicCountersTest, TwoClientsAskingForOneInterfaceAtOnceEachGetTheirLabels) {
  session = inputs.session();
  SocketPair first;
  SocketPair second;
  auto& callback = *session->showGuestWatchInterfaceCallback();
  callback.handleCommand(first.local, "show guestwatch interface Ethernet1 None vnic counters");
  callback.handleCommand(second.local, "show guestwatch interface Ethernet1 None vnic counters");
  // An ASSERT, because the lines below index both requests.
  ASSERT_EQ(recorder->requests.size(), 2U);
  answerIs(*inputs.vi, 1, *recorder->requests[0], 1);
  answerIs(*inputs.vi, 2, *recorder->requests[1], 3);
  for (auto* client : {&first, &second}) {
    std::string const table = client->peerRead();
    // The leading newline pins the VM name to the start of a row.
    EXPECT_NE(table.find("\nweb-01              Network adapter 1 "), std::string::npos) << table;
    EXPECT_NE(table.find("\nweb-01              Network adapter 2 "), std::string::npos) << table;
    EXPECT_TRUE(client->localClosed());
  }
  EXPECT_EQ(inputs.vi->responsesWithCallbacks(), 0U);
  EXPECT_EQ(vnicCounterLabels(), 0U);
}

TEST_F(VnicCountersTest, AFailureAnswerIsTheReasonAndEndsTheCommand) {
  session = inputs.session();
  for (auto const* command : {"show guestwatch interface Ethernet1 None vnic counters",
                              R"(show guestwatch vm "vm-1" Ethernet1 False Network adapter 1 vnic counters)"}) {
    // The previous command's request would spoil the count of one below.
    recorder->requests.clear();
    SocketPair client;
    // The blanks around "vm" keep the test to a whole word; the cast gives both branches one
    // pointer type.
    auto* callback = std::string(command).find(" vm ") != std::string::npos
                         ? static_cast<Agent::AgentCommandCallback*>(session->showGuestWatchVmCallback().ptr())
                         : session->showGuestWatchInterfaceCallback().ptr();
    callback->handleCommand(client.local, command);
    // Discards the headings, so that the later read holds the failure line alone.
    client.peerRead();
    ASSERT_EQ(recorder->requests.size(), 1U);
    VmwareVI::RequestFailedResponse::Ptr const failed(new VmwareVI::RequestFailedResponse("RequestFailedResponse"));
    failed->socketIs(client.local);
    failed->targetCallbackIs(recorder->requests.front()->targetCallback());
    failed->reasonIs("FetchDVPorts (No answer from vCenter)");
    inputs.vi->responsesWithCallbackIs(5, failed);
    EXPECT_EQ(client.peerRead(), "% No counters from vCenter: FetchDVPorts (No answer from vCenter)\n") << command;
    EXPECT_TRUE(client.localClosed()) << command;
    EXPECT_EQ(vnicCounterLabels(), 0U) << command;
  }
}

}  // namespace
}  // namespace GuestWatch
