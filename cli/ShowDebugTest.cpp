// "show guestwatch debug" on a session: the option table, the answers over a socket, the whole-inventory
// document and its agreement with the one-object views.
#include <gtest/gtest.h>
#include <jansson.h>

#include <string>
#include <vector>

#include "cli/ShowAll.h"
#include "cli/ShowGuestWatchDebugCallback.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/PiecedAnswer.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/Trace.h"
#include "session/SessionTestInputs.h"

namespace {

using namespace GuestWatch;
using View = DebugCommand::View;

// The table fixes how a command splits: the option must stand right after "debug" and one
// character, and the name starts one character after the option, whatever that character is. So
// "vmweb" gives the name "eb", "vm  web" keeps its second blank, and the doubled blank before
// "all" moves the option out of place and gives the usage. Nothing is trimmed, as the name later
// serves as an exact collection key.
TEST(DebugCommand, OptionAndNameAreTakenByPositionUntrimmed) {
  struct Case {
    char const* command;
    DebugCommand expected;
  } const cases[] = {
      {"show guestwatch debug vm web 1", {View::vm, "web 1"}},
      {"show guestwatch debug vm  web", {View::vm, " web"}},
      {"show guestwatch debug vmweb", {View::vm, "eb"}},
      {"show guestwatch debug vm ", {View::vm, ""}},
      {"show guestwatch debug vm", {View::vm, ""}},
      {"show guestwatch debug esx", {View::esx, ""}},
      {"show guestwatch debug esx h", {View::esx, "h"}},
      {"show guestwatch debug esx host-1 ", {View::esx, "host-1 "}},
      {"show guestwatch debug all", {View::all, ""}},
      {"show guestwatch debug allx", {View::all, ""}},
      {"show guestwatch debug Vm web", {View::usage, ""}},
      {"show guestwatch debug a", {View::usage, ""}},
      {"show guestwatch debug x", {View::usage, ""}},
      {"show guestwatch debug  all", {View::usage, ""}},
      {"show guestwatch debug ", {View::usage, ""}},
      {"show guestwatch debug", {View::usage, ""}},
  };
  for (auto const& c : cases) {
    DebugCommand const got = debugCommandOf(c.command);
    EXPECT_EQ(got.view, c.expected.view) << c.command;
    EXPECT_EQ(got.name, c.expected.name) << c.command;
  }
}

struct ShowDebugTest : ::testing::Test {
  // Serves one command on a socket pair of its own and returns what the client can read straight
  // after the handler. That is a full answer for small documents; a pieced one needs rest() for
  // what the later turns of the loop bring.
  std::string answer(std::string const& command) {
    Agent::CliTest::SocketPair pair;
    session->showGuestWatchDebugCallback()->handleCommand(pair.local, command);
    return pair.peerRead();
  }
  // The member `name` of the collection `key` of the whole-inventory document, serialised.
  std::string memberOfAll(char const* key, char const* name) {
    // Goes through answer(), so the inventory must be small enough for the document to arrive at
    // once. A text that does not parse, a missing key or a missing member all end as a null that
    // json_dumps refuses, which gives "". The same happens for a member of a text map, since
    // json_dumps without flags takes only objects and arrays.
    json_t* const all = json_loads(answer("show guestwatch debug all").c_str(), 0, nullptr);
    // The looked-up member is borrowed from the parsed document, so it has to be serialised before
    // that document is released.
    JsonText const member(json_dumps(json_object_get(json_object_get(all, key), name), 0), &std::free);
    json_decref(all);
    return member ? member.get() : "";
  }
  // VMs vm-0, vm-1, ... with one vNIC each.
  void vmsAdd(int count) {
    // Keys count from vm-0 to vm-(count - 1), so the tests can tell which VM was added last. The
    // vmName differs from the key ("web 7" for vm-7).
    for (int i = 0; i < count; ++i) {
      auto const vm = inputs.vi->vmIs("vm-" + std::to_string(i));
      vm->vmNameIs("web " + std::to_string(i));
      vm->vnicIs("4000")->macAddressIs("00:50:56:aa:01:01");
    }
  }
  // What the client of a pieced answer reads as the loop turns, until the answer is closed.
  static std::string rest(Agent::CliTest::SocketPair& pair) {
    std::string text;
    // The turns are bounded, so an answer that never closes fails the caller's checks instead of
    // hanging the test. Each turn reads before it advances the clock by the retry interval, which
    // gives a sender held up by a full socket room to go on.
    for (int turn = 0; turn < 1000 && Agent::socketOpen(pair.local); ++turn) {
      text += pair.peerRead();
      Orb::activityManager()->advanceBy(Agent::kPieceRetrySeconds);
    }
    // The last advance can both write the final piece and close the answer, which ends the loop
    // before a read, so this read picks that piece up.
    return text + pair.peerRead();
  }
  // The document parsed, when its text is the one jansson writes for it.
  static Orb::JsonOwner wholeDocument(std::string const& text) {
    // Parsing and dumping again keeps the member order, so equal texts mean that separators,
    // escapes and braces at the seams between pieces are the ones jansson writes. A key written
    // twice would show up too: the parser keeps one member of that name, and the second text comes
    // out shorter.
    Orb::JsonOwner parsed(json_loads(text.c_str(), 0, nullptr));
    EXPECT_TRUE(parsed) << text.substr(0, 200);
    if (!parsed) return parsed;
    JsonText const redumped(json_dumps(parsed.get(), 0), &std::free);
    EXPECT_TRUE(text == redumped.get());
    return parsed;
  }

  // Declared before the session, which is made from it; members are destroyed in reverse order, so
  // the fixture lets go of the session first.
  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr const session = inputs.session();
};

// An empty section still writes its opening and its end but takes nothing from the piece's budget
// of 500 members, so all twelve fit into the first piece and one read returns the whole text. The
// exact comparison also pins the order of the sections.
TEST_F(ShowDebugTest, EmptyInventoryGivesTenValuesAndTwelveEmptyObjects) {
  EXPECT_EQ(answer("show guestwatch debug all"),
            R"({"name": "vi", "objType": "VmwareVI::VI", "connected": false, "switchId": null, "dvsName": null, )"
            R"("portKey": null, "linkUpEvent": 0, "linkDownEvent": 0, "initialWaitForUpdate": false, )"
            R"("initialSync": false, "portGroup": {}, "dvs": {}, "dcRefTodcName": {}, "hostFolderTodcRef": {}, )"
            R"("compResToHostFolder": {}, "vm": {}, "esxHost": {}, "modifiedVms": {}, "modifiedHosts": {}, )"
            R"("newPort": {}, "shutDownPorts": {}, "intfToEsxMap": {}})");
}

TEST_F(ShowDebugTest, RootValuesTextMapsAndCollectionsInTheirOrder) {
  auto const& vi = inputs.vi;
  vi->connectedIs(true);
  vi->switchIdIs("dvs-1");
  vi->linkUpEventIs(-3);
  vi->initialSyncIs(true);
  vi->portGroupIs("dvportgroup-11");
  vi->dvsIs("dvs-1");
  vi->dcRefTodcNameIs("dc-1", "DC-Lab");
  // An empty text in a text map is shown as null, not as "", and its key stays in the document.
  // The empty value in modifiedHosts below checks the same for another map.
  vi->dcRefTodcNameIs("dc-2", "");
  vi->hostFolderTodcRefIs("group-h1", "dc-1");
  vi->compResToHostFolderIs("domain-c7", "group-h1");
  vi->vmIs("vm-1");
  vi->esxHostIs("host-1");
  vi->modifiedVmsIs("vm-1", "vm-1");
  vi->modifiedHostsIs("host-1", "");
  vi->newPortIs("17", "dvs-1");
  vi->shutDownPortsIs("18", "dvs-1");
  vi->intfToEsxMapIs("Ethernet1");
  std::string const all = answer("show guestwatch debug all");
  // The values form the head, which is dumped before any section is walked, so they all precede
  // "portGroup".
  EXPECT_TRUE(all.starts_with(R"({"name": "vi", "objType": "VmwareVI::VI", "connected": true, "switchId": "dvs-1", )"
                              R"("dvsName": null, "portKey": null, "linkUpEvent": -3, "linkDownEvent": 0, )"
                              R"("initialWaitForUpdate": false, "initialSync": true, "portGroup": {"dvportgroup-11": )"
                              R"({"objType": "VmwareVI::PortGroup", "name": "dvportgroup-11", )"))
      << all;
  for (char const* piece :
       {R"("dvs": {"dvs-1": {"objType": "VmwareVI::DVS", )", R"("dcRefTodcName": {"dc-1": "DC-Lab", "dc-2": null}, )",
        R"("hostFolderTodcRef": {"group-h1": "dc-1"}, )",
        R"("compResToHostFolder": {"domain-c7": "group-h1"}, "vm": {"vm-1": {"objType": )",
        R"("esxHost": {"host-1": {"objType": "VmwareVI::EsxHost", )",
        R"("modifiedVms": {"vm-1": "vm-1"}, "modifiedHosts": {"host-1": null}, )"
        R"("newPort": {"17": "dvs-1"}, "shutDownPorts": {"18": "dvs-1"}, )"
        R"("intfToEsxMap": {"Ethernet1": {"objType": "VmwareVI::IntfToEsxMap", )"})
    EXPECT_NE(all.find(piece), std::string::npos) << piece << "\n" << all;
  // The three closing braces belong to the last member, to its section and to the document.
  EXPECT_TRUE(all.ends_with(R"("nwInfoReqCnt": 0}}})")) << all;
}

// The two views take different paths: the one-object command dumps its object as a whole document,
// while the inventory document splices the object's text in as a member. Comparing them after a
// parse and a dump catches a field or an order that differs between the two.
TEST_F(ShowDebugTest, OneObjectViewsEqualTheirMembersOfTheWholeDocument) {
  auto const& vi = inputs.vi;
  auto const vm = vi->vmIs("vm-12");
  vm->vmNameIs("web 01");
  vm->vnicIs("4000")->macAddressIs("00:50:56:aa:01:01");
  auto const host = vi->esxHostIs("host-1");
  host->pnicIs("vmnic0")->peerIntfIs("Ethernet1");
  host->vswitchIs("vs0host-1", "vSwitch0");
  // Gives the host its "vmname", which the check below expects to be the VM's vmName "web 01" and
  // not its key vm-12.
  host->vmIs(vm);
  std::string const vmText = answer("show guestwatch debug vm vm-12");
  EXPECT_TRUE(vmText.starts_with(R"({"objType": "VmwareVI::Vm", "name": "vm-12", "vmName": "web 01", )")) << vmText;
  EXPECT_EQ(vmText, memberOfAll("vm", "vm-12"));
  std::string const hostText = answer("show guestwatch debug esx host-1");
  EXPECT_TRUE(hostText.ends_with(R"("vswitch": {"vs0host-1": "vSwitch0"}, "vmname": "web 01", "pnicId": 0})"))
      << hostText;
  EXPECT_EQ(hostText, memberOfAll("esxHost", "host-1"));
}

// A VM's vmName or a host's hostName finds nothing, nor does a key in another case or with a blank
// before or after it. An unknown name writes no text to the client, hence the empty answers.
TEST_F(ShowDebugTest, NamesAreCollectionKeysMatchedExactly) {
  inputs.vi->vmIs("vm-12")->vmNameIs("web-01");
  inputs.vi->esxHostIs("host-1")->hostNameIs("esx-01");
  for (char const* command :
       {"show guestwatch debug vm web-01", "show guestwatch debug vm VM-12", "show guestwatch debug vm  vm-12",
        "show guestwatch debug vm vm-12 ", "show guestwatch debug vm", "show guestwatch debug esx esx-01",
        "show guestwatch debug esx host-1 ", "show guestwatch debug esx"})
    EXPECT_EQ(answer(command), "") << command;
  // Shows that both objects are there, so the empty answers above come from the names alone.
  EXPECT_NE(answer("show guestwatch debug vm vm-12"), "");
  EXPECT_NE(answer("show guestwatch debug esx host-1"), "");
}

TEST_F(ShowDebugTest, AnUnknownNameIsTracedPrintable) {
  using namespace std::string_literals;
  Orb::TraceCapture traces;
  // The unknown name is traced at level 5, so the setting has to admit that level before the
  // commands run.
  Orb::traceSettingsIs("GuestWatch/5");
  // The s suffix makes a std::string of the full length; as a plain C string the command would end
  // at the \0 and lose the last byte.
  EXPECT_EQ(answer("show guestwatch debug vm \x1b]0;owned\x07\0\xff"s), "");
  EXPECT_EQ(answer("show guestwatch debug esx \x1b[2J"s), "");
  // The setting is not tied to this fixture, so it is cleared before other tests run.
  Orb::traceSettingsIs("");
  std::vector<std::string> unknown;
  // The handlers trace other lines at the same level, so the records are filtered by their start.
  // In the expected text each unprintable byte has become four visible characters, such as \x1b.
  for (auto const& r : traces.records())
    if (r.message.stringValue().starts_with("Unknown ")) unknown.push_back(r.message.stringValue());
  EXPECT_EQ(unknown,
            (std::vector<std::string>{"Unknown vmname: \\x1b]0;owned\\x07\\x00\\xff", "Unknown esxname: \\x1b[2J"}));
}

TEST_F(ShowDebugTest, AnUnknownOptionAnswersTheUsageAndTheNextCommandIsServed) {
  for (char const* command : {"show guestwatch debug", "show guestwatch debug ", "show guestwatch debug a",
                              "show guestwatch debug x", "show guestwatch debug ESX host-1"})
    EXPECT_EQ(answer(command), kDebugUsage) << command;
  // "debugger" still begins with the accepted prefix, so it gets the usage, whereas "debu" below
  // is too short for the prefix and is refused as an unknown command.
  EXPECT_EQ(answer("show guestwatch debugger"), kDebugUsage);
  EXPECT_TRUE(answer("show guestwatch debug allx").starts_with(R"({"name": "vi", )"));
  EXPECT_EQ(answer("show guestwatch debu"), "% Unknown command: show guestwatch debu\n");
}

// A large inventory's document is built in pieces between turns of the loop: a small command beside it is
// answered at once, and the text is the one jansson writes for the whole document.
TEST_F(ShowDebugTest, ALargeDocumentComesInPiecesWhileASmallCommandIsAnsweredAtOnce) {
  // With 500 members to a piece and the other collections empty, 3000 VMs take six pieces.
  vmsAdd(3000);
  Agent::CliTest::SocketPair large;
  session->showGuestWatchDebugCallback()->handleCommand(large.local, "show guestwatch debug all");
  std::string all = large.peerRead();
  // Served on a second socket while the first answer is still unfinished, which the open socket
  // checked next confirms.
  EXPECT_TRUE(answer("show guestwatch debug vm vm-7").starts_with(R"({"objType": "VmwareVI::Vm", "name": "vm-7", )"));
  EXPECT_FALSE(large.localClosed());
  all += rest(large);
  EXPECT_TRUE(large.localClosed());
  Orb::JsonOwner const parsed = wholeDocument(all);
  EXPECT_EQ(json_object_size(json_object_get(parsed.get(), "vm")), 3000u);
}

// The inventory changes while a large document is written: each member is written as it is when its piece
// is built, a VM removed before then is left out, one added meanwhile comes last, and the text stays one
// whole document.
TEST_F(ShowDebugTest, ChangesWhileALargeDocumentIsWrittenLeaveItWhole) {
  vmsAdd(3000);
  Agent::CliTest::SocketPair large;
  session->showGuestWatchDebugCallback()->handleCommand(large.local, "show guestwatch debug all");
  std::string all = large.peerRead();
  // An assertion that stops the test: had the last VM already been written, the changes below
  // would come too late to prove anything.
  ASSERT_EQ(all.find(R"("vm-2999")"), std::string::npos) << "the whole document in one piece";
  // All three changes concern members whose piece is not built yet. One VM goes and one comes, so
  // the expected count stays 3000.
  inputs.vi->vmDel(Orb::Name("vm-2999"));
  inputs.vi->vmIs("vm-late");
  inputs.vi->vm(Orb::Name("vm-2998"))->vmNameIs("renamed");
  all += rest(large);
  Orb::JsonOwner const parsed = wholeDocument(all);
  json_t* const vms = json_object_get(parsed.get(), "vm");
  EXPECT_EQ(json_object_size(vms), 3000u);
  EXPECT_FALSE(json_object_get(vms, "vm-2999"));
  EXPECT_STREQ(json_string_value(json_object_get(json_object_get(vms, "vm-2998"), "vmName")), "renamed");
  char const* lastKey = nullptr;
  // jansson iterates an object in insertion order, which after parsing is the order of the text,
  // so the last key seen is the last member written.
  for (void* it = json_object_iter(vms); it; it = json_object_iter_next(vms, it)) lastKey = json_object_iter_key(it);
  EXPECT_STREQ(lastKey, "vm-late");
}

}  // namespace
