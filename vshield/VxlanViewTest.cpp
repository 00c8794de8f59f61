// The "show guestwatch vxlan" answers over a real socket pair: the pages byte for byte, the dispatch,
// and the connection closed once on every path.
#include "vshield/VShieldCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/cmdreq/CliTestSupport.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "vshield/VxlanTestModel.h"
#include "vshield/VxlanVmView.h"

namespace GuestWatch {
namespace {

using Cells = std::vector<std::string>;

// A line with each cell starting at its column (counted from 1), filled with blanks to `width`.
std::string line(Cells const& cells, std::vector<std::size_t> const& starts, std::size_t width) {
  // Builds an expected row from column positions and not from the cell widths used by the views,
  // so a wrong width there shows up as a difference.
  std::string text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The test is needed because resize would cut a text that is already longer. A cell that
    // overruns its column gets no blank after it here, unlike in the views, so rows with an
    // overlong cell are written out in full in the cases.
    if (text.size() < starts[i] - 1) text.resize(starts[i] - 1, ' ');
    text += cells[i];
  }
  if (text.size() < width) text.resize(width, ' ');
  return text + "\n";
}
// The starts follow from cell widths 20, 20, 34, 20, 20, 7 and 5 with one blank between cells: 1 +
// 20 + 1 = 22, and so on. The last cell starts at 128 and fills up to 132.
std::string poolRow(Cells const& cells) { return line(cells, {1, 22, 43, 78, 99, 120, 128}, 132); }
// The last cell is 30 wide, from 51 to 80, so a row is three characters shorter than the VM header
// line.
std::string vmRow(Cells const& cells) { return line(cells, {1, 22, 43, 51}, 80); }

// The headers are spelled out and not built with line(), because a header's width may differ from
// that of the cells below it.
std::string const kPoolHeader =
    "Vxlan Segment        Cluster              Host                               VTEP IP              DVS      "
    "            VLAN    MTU  \n";
std::string const kVmHeader = "Vxlan Segment        VTEP IP              VLAN    VMs                              \n";

// What the peer received, and whether the connection was closed exactly as expected.
struct Answer {
  std::string text;
  bool closed;
};

class VxlanViewTest : public ::testing::Test {
 protected:
  // Runs after the members are initialised, so the callback exists when it is given its models.
  VxlanViewTest() { fresh(); }

  // New, empty models for the callback.
  void fresh() {
    // Replaces the model objects themselves, so the callback must be given the new ones; otherwise
    // it would go on reading those of the previous case.
    m = VxlanTest::Model();
    callback->viIs(m.vi);
    callback->vsIs(m.vs);
  }

  Answer ask(std::string const& command) {
    ::Agent::CliTest::SocketPair s;
    // Counted while the local socket is open. Afterwards the count must be lower by exactly one,
    // so a socket left open fails, and so does one more closed than expected.
    std::size_t const open = ::Agent::socketsOpen();
    callback->handleCommand(s.local, command);
    Answer a{s.peerRead(), false};
    a.closed = s.localClosed() && !::Agent::socketOpen(s.local) && ::Agent::socketsOpen() == open - 1;
    return a;
  }

  // The worked example of the VM page.
  void vmExample() {
    // Both hosts have a NIC on the VTEP port group, but both VMs run on host-1. The page therefore
    // has two rows, and the one for host-2 shows "--" for its VMs.
    m.scope("vdnscope-1", "tz-lab");
    // The name ends in the switch reference plus "-120", which makes this the VTEP port group of
    // dvs-lab. The VLAN shown in the rows is the 120 given as the last argument, not the one in
    // the name.
    m.pg("dvportgroup-1", "vxw-vmknicPg-dvs-lab-120", "dvs-lab", 120);
    m.pg("dvportgroup-2", "vxw-dvs-lab-virtualwire-1", "dvs-lab");
    m.segment("virtualwire-1", "web-tier", "vdnscope-1", {"dvportgroup-2"});
    m.host("host-1", "esx-01");
    m.vmk("host-1", "vmk1", "dvportgroup-1", "10.20.30.11/24");
    m.host("host-2", "esx-02");
    m.vmk("host-2", "vmk1", "dvportgroup-1", "10.20.30.12/24");
    m.vm("vm-1", "web-01", "host-1", {"dvportgroup-2"});
    m.vm("vm-2", "web-02", "host-1", {"dvportgroup-2"});
  }

  Orb::TestLoop testLoop{1000.0};
  VxlanTest::Model m;
  VShieldCallback::Ptr callback = vShieldCallbackFactory("GuestWatch", "VShieldCallback");
};

TEST_F(VxlanViewTest, SegmentPoolWorkedExample) {
  m.poolExample();
  // The whole page is compared, trailing blanks included: the scope's header lines, an empty line,
  // the column headers, then a row for each segment.
  auto const a = ask("show guestwatch vxlan segment pool tz-lab");
  EXPECT_EQ(a.text,
            "Name:          tz-lab\n"
            "Description:   Lab transport zone\n"
            "Segments:      web-tier, db-tier\n"
            "\n"
            "Vxlan Segment        Cluster              Host                               VTEP IP              DVS  "
            "                VLAN    MTU  \n"
            "web-tier             cluster-a            esx-01                             10.20.30.11/24       dvs-lab"
            "              120     1600 \n"
            "db-tier              cluster-a            esx-01                             10.20.30.11/24       dvs-lab"
            "              120     1600 \n");
  EXPECT_TRUE(a.closed);
}

TEST_F(VxlanViewTest, VmWorkedExample) {
  vmExample();
  // The VM page has no scope header and starts directly with the column headers.
  auto const a = ask("show guestwatch vxlan vm");
  EXPECT_EQ(a.text,
            "Vxlan Segment        VTEP IP              VLAN    VMs                              \n"
            "web-tier             10.20.30.11/24       120     web-01, web-02                \n"
            "web-tier             10.20.30.12/24       120     --                            \n");
  EXPECT_TRUE(a.closed);
}

TEST_F(VxlanViewTest, SegmentPoolPages) {
  // Each case makes one kind of change to the worked example, and the page is the rows expected
  // under an unchanged header.
  struct Case {
    char const* what;
    std::function<void(VxlanTest::Model&)> change;
    char const* pool;
    std::string page;
  } const cases[] = {
      {"no cluster entry: -- for cluster and DVS", [](auto& x) { x.vs->clusterDel("domain-c1"); }, "tz-lab",
       poolRow({"web-tier", "--", "esx-01", "10.20.30.11/24", "--", "120", "1600"}) +
           poolRow({"db-tier", "--", "esx-01", "10.20.30.11/24", "--", "120", "1600"})},
      {"cluster without its switch: -- for DVS only", [](auto& x) { x.cluster("domain-c1", "cluster-a", "dvs-gone"); },
       "tz-lab",
       poolRow({"web-tier", "cluster-a", "esx-01", "10.20.30.11/24", "--", "120", "1600"}) +
           poolRow({"db-tier", "cluster-a", "esx-01", "10.20.30.11/24", "--", "120", "1600"})},
      {"empty names give blank cells",
       [](auto& x) {
         // An entry that exists but has an empty name gives a blank cell, whereas a missing entry
         // gives "--" as in the cases above.
         x.cluster("domain-c1", "", "dvs-7");
         x.dvs("dvs-7", "");
         x.vi->esxHost("host-1")->hostNameIs("");
         // Zero is a number like any other here: VLAN and MTU are shown as "0", not as "--".
         x.vi->portGroup("dvportgroup-1")->vlanIdIs(0);
         x.vmk("host-1", "vmk1", "dvportgroup-1", "10.20.30.11/24", 0);
       },
       "tz-lab",
       poolRow({"web-tier", "", "", "10.20.30.11/24", "", "0", "0"}) +
           poolRow({"db-tier", "", "", "10.20.30.11/24", "", "0", "0"})},
      {"a long host name pushes the rest of its row",
       [](auto& x) { x.vi->esxHost("host-1")->hostNameIs("esx-01.rack-17.datacentre-west.example.com"); }, "tz-lab",
       std::string(
           "web-tier             cluster-a            esx-01.rack-17.datacentre-west.example.com 10.20.30.11/24  "
           "     dvs-lab              120     1600 \n") +
           "db-tier              cluster-a            esx-01.rack-17.datacentre-west.example.com 10.20.30.11/24       "
           "dvs-lab              120     1600 \n"},
      {"a second host without a NIC on the VTEP port group has no row",
       [](auto& x) {
         // The new host is in the same cluster, but its only NIC is on another port group. The
         // lookup for this host and the VTEP port group finds nothing, so the page stays as it
         // was.
         x.host("host-2", "esx-02", "domain-c1");
         x.vmk("host-2", "vmk0", "dvportgroup-9", "10.0.0.2/24");
       },
       "tz-lab",
       poolRow({"web-tier", "cluster-a", "esx-01", "10.20.30.11/24", "dvs-lab", "120", "1600"}) +
           poolRow({"db-tier", "cluster-a", "esx-01", "10.20.30.11/24", "dvs-lab", "120", "1600"})},
  };
  // Shared by the cases because none of the changes touches the scope or the names of the
  // segments.
  std::string const head =
      "Name:          tz-lab\nDescription:   Lab transport zone\nSegments:      web-tier, db-tier\n\n" + kPoolHeader;
  for (auto const& c : cases) {
    // The order matters: new models first, then the example, then the change on top of it. Without
    // the first step a change would leak into the next case.
    fresh();
    m.poolExample();
    c.change(m);
    auto const a = ask(std::string("show guestwatch vxlan segment pool ") + c.pool);
    EXPECT_EQ(a.text, head + c.page) << c.what;
    EXPECT_TRUE(a.closed) << c.what;
  }
}

TEST_F(VxlanViewTest, SegmentPoolHeadersAndEmptyAnswers) {
  // Two scopes share a name but differ in description, which shows that the header comes from the
  // first while the segments are collected from both.
  m.scope("vdnscope-1", "tz-a", "first");
  m.scope("vdnscope-2", "tz-a", "second");
  m.scope("vdnscope-3", "tz-empty");
  m.scope("vdnscope-4", "100% \\raw");
  m.segment("virtualwire-1", "one", "vdnscope-2", {});
  // Its wire port group is not in the inventory, so the segment is listed in the header but has no
  // row.
  m.segment("virtualwire-2", "two", "vdnscope-1", {"dvportgroup-none"});
  // Together with the name of its scope this checks that percent signs and backslashes reach the
  // peer unchanged, neither read as a format nor as an escape.
  m.segment("virtualwire-3", "50%\\n", "vdnscope-4", {});
  struct Case {
    char const* pool;
    std::string answer;
  } const cases[] = {
      // The header of the first scope of the name, the segments of both.
      {"tz-a", "Name:          tz-a\nDescription:   first\nSegments:      one, two\n\n" + kPoolHeader},
      {"tz-empty", "Name:          tz-empty\nDescription:   --\nSegments:      --\n\n" + kPoolHeader},
      {"100% \\raw", "Name:          100% \\raw\nDescription:   --\nSegments:      50%\\n\n\n" + kPoolHeader},
      {"unknown", ""},
      {"TZ-A", ""},
      {"tz-a ", ""},
      {"", ""},
  };
  for (auto const& c : cases) {
    // For the empty pool the command ends in the separating blank, so the view gets an empty name.
    // No scope here has an empty display name, and the answer is therefore empty, as for an
    // unknown one.
    auto const a = ask(std::string("show guestwatch vxlan segment pool ") + c.pool);
    EXPECT_EQ(a.text, c.answer) << '"' << c.pool << '"';
    EXPECT_TRUE(a.closed) << '"' << c.pool << '"';
  }
}

TEST_F(VxlanViewTest, VmPages) {
  struct Case {
    char const* what;
    std::function<void(VxlanTest::Model&)> change;
    std::string rows;
  } const cases[] = {
      {"a VM with two NICs on the segment is named twice, in inventory order",
       [](auto& x) {
         // Added last, and so named last although "vm-0" sorts before "vm-1": the order is that of
         // the inventory, not of the keys or names.
         x.vm("vm-0", "zz-first", "host-1", {"dvportgroup-2"});
         // Three vNICs, the middle one on no port group: the two on the wire name the VM twice,
         // the other adds nothing.
         x.vm("vm-2", "web-02", "host-1", {"dvportgroup-2", "", "dvportgroup-2"});
       },
       vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02, web-02, zz-first"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", "--"})},
      {"names follow the VM order across the segment's wire port groups",
       [](auto& x) {
         // A second wire port group on the same segment. Both lead to the same VTEP port group, so
         // each host gets one row per wire port group, four in all.
         x.pg("dvportgroup-3", "vxw-dvs-lab-virtualwire-9", "dvs-lab");
         x.vs->vxlanSegment("virtualwire-1")->dvsPortGroupIs("dvportgroup-3", true);
         x.vi->vm("vm-1")->vnic("vnic-0")->portGroupIs("dvportgroup-3");
       },
       vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", "--"}) +
           vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", "--"})},
      {"an empty VM name is an empty item", [](auto& x) { x.vm("vm-3", "", "host-2", {"dvportgroup-2"}); },
       vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", ""})},
      {"a wire port group held false has rows but counts no VM",
       [](auto& x) { x.vs->vxlanSegment("virtualwire-1")->dvsPortGroupIs("dvportgroup-2", false); },
       vmRow({"web-tier", "10.20.30.11/24", "120", "--"}) + vmRow({"web-tier", "10.20.30.12/24", "120", "--"})},
      {"two segments of one name share their names",
       [](auto& x) {
         // A second segment with the same display name but its own wire port group. Names are kept
         // by display name, so web-03, which is only on the second segment, appears in the rows of
         // the first as well.
         x.pg("dvportgroup-3", "vxw-dvs-lab-virtualwire-2", "dvs-lab");
         x.segment("virtualwire-2", "web-tier", "vdnscope-1", {"dvportgroup-3"});
         x.vm("vm-3", "web-03", "host-2", {"dvportgroup-3"});
       },
       vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", "web-03"}) +
           vmRow({"web-tier", "10.20.30.11/24", "120", "web-01, web-02"}) +
           vmRow({"web-tier", "10.20.30.12/24", "120", "web-03"})},
      {"percent and backslash verbatim",
       [](auto& x) {
         // Would be altered, or read as conversions, if a name were ever used as a format string.
         x.vs->vxlanSegment("virtualwire-1")->displayNameIs("100%s\\n");
         x.vi->vm("vm-1")->vmNameIs("%n%n");
       },
       vmRow({"100%s\\n", "10.20.30.11/24", "120", "%n%n, web-02"}) +
           vmRow({"100%s\\n", "10.20.30.12/24", "120", "--"})},
      {"no segment with a scope: the header alone", [](auto& x) { x.vs->networkScopeDel("vdnscope-1"); }, ""},
  };
  for (auto const& c : cases) {
    // Same order as for the pool pages: new models, the example, then the one change.
    fresh();
    vmExample();
    c.change(m);
    auto const a = ask("show guestwatch vxlan vm");
    EXPECT_EQ(a.text, kVmHeader + c.rows) << c.what;
    EXPECT_TRUE(a.closed) << c.what;
  }
}

TEST_F(VxlanViewTest, EmptyModelsAnswerTheVmHeaderAlone) {
  auto const a = ask("show guestwatch vxlan vm");
  EXPECT_EQ(a.text, kVmHeader);
  // Header widths of 21, 21, 8 and 33 make 83 characters, plus the line feed.
  EXPECT_EQ(a.text.size(), 84u);
  EXPECT_TRUE(a.closed);
}

TEST_F(VxlanViewTest, DispatchByCommandText) {
  // The scope names differ only in blanks or are very short, so the name in the answer shows
  // exactly which part of the command was taken as the pool.
  m.scope("vdnscope-1", "tz-1");
  m.scope("vdnscope-2", " tz-1");
  m.scope("vdnscope-3", "tz-1 ");
  m.scope("vdnscope-4", "Y");
  // With this scope present an empty pool name finds something, which shows that the bare prefix
  // reaches the pool view. Its empty name is shown as "--".
  m.scope("vdnscope-5", "");
  auto const pool = [](char const* name) { return "Name:          " + std::string(name); };
  struct Case {
    char const* command;
    std::string start;  // of the answer; empty: an empty answer
  } const cases[] = {
      {"show guestwatch vxlan segment pool tz-1", pool("tz-1")},
      {"show guestwatch vxlan segment pool  tz-1", pool(" tz-1")},
      {"show guestwatch vxlan segment pool tz-1 ", pool("tz-1 ")},
      {"show guestwatch vxlan segment poolXY", pool("Y")},
      {"show guestwatch vxlan segment pool", pool("--")},
      {"show guestwatch vxlan segment pool ", pool("--")},
      {"show guestwatch vxlan vm", kVmHeader},
      {"show guestwatch vxlan vm ", ""},
      {"show guestwatch vxlan vms", ""},
      {"SHOW GUESTWATCH VXLAN VM", ""},
      {"show guestwatch vxlan segment POOL tz-1", ""},
      {"show guestwatch vxlan segment", ""},
      {"", ""},
  };
  for (auto const& c : cases) {
    auto const a = ask(c.command);
    // With an expected start the answer is compared only up to that length; without one the whole
    // answer must be empty.
    EXPECT_EQ(c.start.empty() ? a.text : a.text.substr(0, c.start.size()), c.start) << '"' << c.command << '"';
    EXPECT_TRUE(a.closed) << '"' << c.command << '"';
  }
  // Without the unnamed scope the same bare command finds nothing and gets an empty answer.
  m.vs->networkScopeDel("vdnscope-5");
  auto const a = ask("show guestwatch vxlan segment pool");
  EXPECT_EQ(a.text, "");
  EXPECT_TRUE(a.closed);
}

TEST_F(VxlanViewTest, APeerGoneMidAnswerCostsNoSigpipe) {
  // The default disposition would end this process on a write to a closed connection.
  std::signal(SIGPIPE, SIG_DFL);
  m.scope("vdnscope-1", "tz");
  m.pg("vtep", "vxw-vmknicPg-dvs-1-1", "dvs-1", 1);
  m.pg("wire", "vxw-dvs-1-virtualwire-1", "dvs-1");
  m.segment("virtualwire-1", "seg", "vdnscope-1", {"wire"});
  // One row of 81 bytes per host makes an answer of about 486,000 bytes, far more than the peer
  // reads before it leaves.
  for (int i = 0; i < 6000; ++i) {
    std::string const host = "host-" + std::to_string(i);
    m.host(host, host);
    m.vmk(host, "vmk1", "vtep", "10.0.0.1/24");
  }
  struct Case {
    char const* what;
    bool peerGoneFirst;
  } const cases[] = {{"gone before the answer", true}, {"gone after reading a little", false}};
  for (auto const& c : cases) {
    ::Agent::CliTest::SocketPair s;
    // In the first case the peer is gone before anything is written, so the failure falls within
    // handleCommand, while tracing is on.
    if (c.peerGoneFirst) s.peerClose();
    Orb::TraceCapture traces;
    Orb::traceSettingsIs("GuestWatch/6");
    callback->handleCommand(s.local, "show guestwatch vxlan vm");
    Orb::traceSettingsIs("");
    if (!c.peerGoneFirst) {
      char buffer[1000];
      // Reads at most 1000 bytes, so most of the answer is still unread when the peer closes.
      EXPECT_GT(recv(s.peer, buffer, sizeof(buffer), 0), 0) << c.what;
      s.peerClose();
      // Gives the loop time to deal with the closed peer; the socket must be closed after that.
      Orb::activityManager()->advanceBy(1.0);
    }
    EXPECT_FALSE(::Agent::socketOpen(s.local)) << c.what;
    bool failureTraced = false;
    for (auto const& r : traces.records())
      failureTraced |= r.level == 6 && r.message.stringValue().starts_with("Writing ");
    // A failed write is expected in the trace only if the peer left first; in the other case
    // handleCommand returns before the peer closes.
    EXPECT_EQ(failureTraced, c.peerGoneFirst) << c.what;
  }
  // Another command is answered as usual after both failures. The 18 characters are the first
  // line: 15 up to the value, "tz" and the line feed.
  EXPECT_EQ(ask("show guestwatch vxlan segment pool tz").text.substr(0, 18), "Name:          tz\n");
}

// Traced, the VM names are gathered VM by VM and vNIC by vNIC, each vNIC off the wire traced as skipped; the
// names are those of the walk untraced.
TEST_F(VxlanViewTest, TheVmNamesAreTracedVmByVmAndVnicByVnic) {
  vmExample();
  // Neither vNIC is on the wire: one has no port group and the other is on the VTEP port group
  // itself. Both must be traced as skipped, and app-01 must not be named.
  m.vm("vm-3", "app-01", "host-2", {"", "dvportgroup-1"});
  m.vm("vm-4", "web-03", "host-2", {"dvportgroup-2"});
  // Runs the builders in the order they need, since the last takes the two maps made before it.
  // The containers are new on each call because the builders add to what they find.
  auto const names = [&] {
    VxlanSegmentList segments;
    WirePgToVtepPgMap wirePgToVtepPg;
    VtepPgToVmkMap vtepPgToVmk;
    WireVtepToVmNamesMap out;
    buildListOfVxlanSegmentsInScope(m.vs, "", segments);
    buildVirtualWirePgToVtepPgMap(m.vi, segments, wirePgToVtepPg);
    buildVtepPgToVmkMap(m.vi, vtepPgToVmk);
    buildWireVtepToVmNamesMap(m.vi, m.vs, wirePgToVtepPg, vtepPgToVmk, out);
    return out;
  };
  WireVtepToVmNamesMap const untraced = names();
  Orb::TraceCapture traces;
  Orb::traceSettingsIs("GuestWatch/6");
  // Tracing takes part in the walk over the VMs, so the traced result is checked against the
  // untraced one.
  EXPECT_EQ(names(), untraced);
  Orb::traceSettingsIs("");
  std::vector<std::string> traced;
  for (auto const& r : traces.records())
    if (r.level == 6 && r.enabled) traced.push_back(r.message.stringValue());
  // The earlier builders trace at this level too, so the comparison starts at the heading of the
  // VM names map.
  auto const from = std::find(traced.begin(), traced.end(), "Wire Name:VTEP IP <> VM Names Mapping");
  ASSERT_NE(from, traced.end());
  // The list traced after each vNIC on the wire is the one gathered so far: first "web-01", then
  // "web-01, web-02". The names for host-2 start a list of their own under its VTEP IP.
  EXPECT_EQ(std::vector<std::string>(from, traced.end()),
            (std::vector<std::string>{
                "Wire Name:VTEP IP <> VM Names Mapping", "VirtualWireName web-tier", "VM Name web-01",
                "Vnic Wire Pg Id dvportgroup-2", "VmNames for web-tier:10.20.30.11/24 <> web-01", "VM Name web-02",
                "Vnic Wire Pg Id dvportgroup-2", "VmNames for web-tier:10.20.30.11/24 <> web-01, web-02",
                "VM Name app-01", "Vnic Wire Pg Id ", "Pg not on this wire...skipping it",
                "Vnic Wire Pg Id dvportgroup-1", "Pg not on this wire...skipping it", "VM Name web-03",
                "Vnic Wire Pg Id dvportgroup-2", "VmNames for web-tier:10.20.30.12/24 <> web-03"}));
}

}  // namespace
}  // namespace GuestWatch
